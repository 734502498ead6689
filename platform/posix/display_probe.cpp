#include "platform/posix/display_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/unique_fd.h"

namespace pagelark {

namespace {

// Connects to a local socket by path; abstract when the path starts with '@'.
bool ConnectLocal(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (path[0] == '@') address.sun_path[0] = '\0';
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  return fd.valid() && ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), length) == 0;
}

// Connects to host:port within a second.
bool ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool connected = false;
  for (addrinfo* a = found; a != nullptr && !connected; a = a->ai_next) {
    UniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) continue;
    if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0) {
      connected = true;
    } else if (errno == EINPROGRESS) {
      pollfd wait = {fd.get(), POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      connected = ::poll(&wait, 1, 1000) == 1 &&
                  ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
  }
  ::freeaddrinfo(found);
  return connected;
}

bool X11DisplayAnswers(const std::string& display) {
  // [host]:number[.screen]
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  const int number = std::atoi(display.c_str() + colon + 1);
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    return ConnectLocal(socket) || ConnectLocal("@" + socket);
  }
  if (host[0] == '/') return ConnectLocal(display);  // a launchd-style socket path
  return ConnectTcp(host, 6000 + number);
}

// QT_QPA_PLATFORM is a list of "name[:options]" tried in order.
bool ForcesOnlyInvisiblePlatforms(const std::string& platforms) {
  std::size_t start = 0;
  while (start <= platforms.size()) {
    std::size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    const std::string entry = platforms.substr(start, end - start);
    const std::string name = entry.substr(0, entry.find(':'));
    if (name != "offscreen" && name != "minimal" && name != "minimalegl") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool DisplayMayAnswer(const Environment& environment) {
  const std::string forced = environment.GetOr("QT_QPA_PLATFORM", "");
  if (!forced.empty()) return !ForcesOnlyInvisiblePlatforms(forced);
  const std::string wayland = environment.GetOr("WAYLAND_DISPLAY", "");
  if (!wayland.empty()) {
    const std::string path =
        wayland[0] == '/' ? wayland : environment.GetOr("XDG_RUNTIME_DIR", "") + "/" + wayland;
    if (ConnectLocal(path)) return true;
  }
  const std::string display = environment.GetOr("DISPLAY", "");
  return !display.empty() && X11DisplayAnswers(display);
}

}  // namespace pagelark
