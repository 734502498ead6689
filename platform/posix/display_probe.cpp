/*
 * Decides from the environment whether a window could be shown, and where no platform is forced,
 * finds out by connecting. A platform forced through QT_QPA_PLATFORM settles the matter by name
 * alone; otherwise the Wayland socket is tried, then the X display if that gave no connection. The
 * connectors report failure as an invalid UniqueFd, so CheckDisplay only asks valid(), and the
 * descriptor that succeeded is moved into DisplayCheck, which keeps it open.
 */
#include "platform/posix/display_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/posix/unique_fd.h"
#include "platform/qt_platform_names.h"

namespace pagelark {

namespace {

// How long a display may take to accept a connection.
constexpr std::chrono::milliseconds kConnectLimit{1000};

// Connects to a local socket by path (abstract when the path starts with
// '@') within the limit. A server whose listen queue is full makes a plain
// connect wait for ever; a non-blocking one says EAGAIN, and is tried again.
UniqueFd ConnectLocal(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path in the file system needs room for its closing zero, so one that exactly fills sun_path
  // is refused too.
  if (path.size() >= sizeof address.sun_path) return UniqueFd();
  std::memcpy(address.sun_path, path.data(), path.size());
  if (path[0] == '@') address.sun_path[0] = '\0';
  // Counts the bytes of the name and no more, since trailing zeros would become part of an
  // abstract name. "@/tmp/.X11-unix/X0" has 18 bytes, so length is 2 + 18 = 20 on Linux.
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  const auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
  for (;;) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return UniqueFd();
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), length) == 0) return fd;
    if (errno != EAGAIN || std::chrono::steady_clock::now() >= deadline) return UniqueFd();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Connects to host:port within the limit.
UniqueFd ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return UniqueFd();
  }
  UniqueFd connected;
  for (addrinfo* a = found; a != nullptr && !connected.valid(); a = a->ai_next) {
    UniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) continue;
    bool ok = ::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
      pollfd wait = {fd.get(), POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded. The
      // wait is counted afresh for each address.
      ok = ::poll(&wait, 1, static_cast<int>(kConnectLimit.count())) == 1 &&
           ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (ok) connected = std::move(fd);
  }
  ::freeaddrinfo(found);
  return connected;
}

UniqueFd ConnectX11(const std::string& display) {
  // [host]:number[.screen]
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return UniqueFd();
  const std::string host = display.substr(0, colon);
  // atoi stops at the dot: "localhost:10.0" gives number 10 and so TCP port 6010. ":0" has no host
  // and leads to the local socket X0, first as a file, then as an abstract name.
  const int number = std::atoi(display.c_str() + colon + 1);
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    UniqueFd local = ConnectLocal(socket);
    return local.valid() ? std::move(local) : ConnectLocal("@" + socket);
  }
  if (host[0] == '/') return ConnectLocal(display);  // a launchd-style socket path
  return ConnectTcp(host, 6000 + number);
}

// QT_QPA_PLATFORM is a list of "name[:options]" tried in order.
bool ForcesOnlyInvisiblePlatforms(const std::string& platforms) {
  std::size_t start = 0;
  while (start <= platforms.size()) {
    std::size_t end = platforms.find(';', start);
    // Without this, end + 1 would wrap from npos to 0 and the loop would start over for ever.
    if (end == std::string::npos) end = platforms.size();
    const std::string entry = platforms.substr(start, end - start);
    const std::string name = entry.substr(0, entry.find(':'));
    // One platform that shows windows is enough: "offscreen;xcb" gives false at its second entry.
    if (!IsInvisiblePlatform(name)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

DisplayCheck CheckDisplay(const Environment& environment) {
  DisplayCheck check;
  const std::string forced = environment.GetOr("QT_QPA_PLATFORM", "");
  if (!forced.empty()) {
    // No connection is made on this path, so may_answer can be true while connection is invalid.
    check.may_answer = !ForcesOnlyInvisiblePlatforms(forced);
    return check;
  }
  const std::string wayland = environment.GetOr("WAYLAND_DISPLAY", "");
  if (!wayland.empty()) {
    const std::string path =
        wayland[0] == '/' ? wayland : environment.GetOr("XDG_RUNTIME_DIR", "") + "/" + wayland;
    check.connection = ConnectLocal(path);
  }
  const std::string display = environment.GetOr("DISPLAY", "");
  if (!check.connection.valid() && !display.empty()) check.connection = ConnectX11(display);
  check.may_answer = check.connection.valid();
  return check;
}

}  // namespace pagelark
