/*
 * Binds a socket where X clients look for a display and leaves them waiting, either in a full
 * listen queue or after a number of relayed connections. Both factories use Listen, and one that
 * cannot get a socket returns an object whose display() is empty. The answering kind runs Serve on
 * a thread, which starts a Pump thread for each relayed connection. The threads poll for 100 ms at
 * a time so that they notice stopping_. Descriptors gathered in held_ are closed only after the
 * threads have been joined.
 */
#include "tests/support/stalling_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace pagelark::testing {

namespace {

// Serve takes this around its additions to held_. WithFullQueue and the destructor's closing loop
// go without it, because no thread of that display is running then.
std::mutex held_mutex;

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most one byte less than the field is copied, and the zeroed struct supplies the end mark; a
  // longer path would be cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// Copies bytes both ways until either side closes or the display stops.
void Pump(int a, int b, const std::atomic<bool>& stopping) {
  char buffer[65536];
  while (!stopping) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (poll(fds, 2, 100) <= 0) continue;
    for (int side = 0; side < 2; ++side) {
      // Hang-ups and errors are read too, since the read is what turns them into the 0 or -1 that
      // ends the pump.
      if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = read(fds[side].fd, buffer, sizeof buffer);
      // Returning closes neither descriptor; both remain in held_ until the destructor.
      if (got <= 0) return;
      const int to = side == 0 ? b : a;
      // A write may take only part: of 1000 bytes, if 600 go out first, the next turn sends the
      // remaining 400.
      for (ssize_t done = 0; done < got;) {
        const ssize_t put = write(to, buffer + done, static_cast<std::size_t>(got - done));
        if (put <= 0) return;
        done += put;
      }
    }
  }
}

}  // namespace

bool StallingDisplay::Listen(int backlog) {
  mkdir("/tmp/.X11-unix", 01777);
  for (int number = 300; number < 700; ++number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    // A server may have left either its socket or its lock file, so both are checked. If another
    // process takes the path after this check, bind fails and the next number is tried.
    if (access(path.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      continue;
    }
    listen(fd, backlog);
    listener_ = fd;
    socket_path_ = path;
    display_ = ":" + std::to_string(number);
    return true;
  }
  return false;
}

std::unique_ptr<StallingDisplay> StallingDisplay::WithFullQueue() {
  std::unique_ptr<StallingDisplay> display(new StallingDisplay);
  // The smallest backlog makes the queue fill after the fewest connections.
  if (!display->Listen(0)) return display;
  // Connections nobody accepts, until the queue takes no more.
  const sockaddr_un address = Address(display->socket_path_);
  for (int queued = 0; queued < 64; ++queued) {
    // Non-blocking, so that the connect that finds the queue full fails at once, which ends the
    // loop, instead of blocking the test as it will block the program.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      break;
    }
    display->held_.push_back(fd);
  }
  return display;
}

std::unique_ptr<StallingDisplay> StallingDisplay::AnsweringThenStalling(const std::string& target,
                                                                        int answered) {
  std::unique_ptr<StallingDisplay> display(new StallingDisplay);
  if (!display->Listen(16)) return display;
  // ":5" gives /tmp/.X11-unix/X5. Everything after the colon is used, so target must not carry a
  // screen number such as ":5.0".
  const std::string target_socket = "/tmp/.X11-unix/X" + target.substr(target.find(':') + 1);
  // The thread gets a plain pointer, which stays valid when the unique_ptr moves to the caller;
  // the destructor joins the thread before the members go.
  display->server_ = std::thread(
      [raw = display.get(), target_socket, answered] { raw->Serve(target_socket, answered); });
  return display;
}

void StallingDisplay::Serve(const std::string& target_socket, int answered) {
  while (!stopping_) {
    pollfd ready = {listener_, POLLIN, 0};
    if (poll(&ready, 1, 100) != 1) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      // The client is held before the count is looked at, so unanswered connections stay open and
      // are closed at the end too.
      std::lock_guard<std::mutex> lock(held_mutex);
      held_.push_back(client);
    }
    // With answered at 2, the counts 1 and 2 are relayed and 3 is held. A connection whose link to
    // the target fails has still used up its place.
    if (++connections_ > answered) continue;  // held, never answered
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(target_socket);
    if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(server);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(held_mutex);
      held_.push_back(server);
    }
    // pumps_ needs no lock: this thread alone adds to it, and the destructor reads it only after
    // joining this thread.
    pumps_.emplace_back([this, client, server] { Pump(client, server, stopping_); });
  }
}

StallingDisplay::~StallingDisplay() {
  stopping_ = true;
  // The server starts pumps: it ends first, then they do.
  if (server_.joinable()) server_.join();
  for (std::thread& pump : pumps_) pump.join();
  // Closing earlier could free a number that a pump still polls and let an unrelated file take it.
  for (int fd : held_) close(fd);
  if (listener_ >= 0) close(listener_);
  // Closing a socket leaves its file behind, and Listen would take that number for one in use.
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
}

}  // namespace pagelark::testing
