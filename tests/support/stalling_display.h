// X displays that never answer, for the tests of a program that must not
// wait for them: a socket at /tmp/.X11-unix/XN whose listen queue is full
// (a connect blocks), or one that passes its first connections on to a real
// display and then accepts more without ever answering them.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pagelark::testing {

class StallingDisplay {
 public:
  // A display whose listen queue is full: nothing is ever accepted.
  static std::unique_ptr<StallingDisplay> WithFullQueue();
  // A display that passes its first `answered` connections on to the real
  // display target (":N") and holds every later one unanswered.
  static std::unique_ptr<StallingDisplay> AnsweringThenStalling(const std::string& target,
                                                                int answered);
  ~StallingDisplay();

  // ":N"; empty when no socket could be made.
  const std::string& display() const { return display_; }
  // How many connections it has taken so far (queued ones not counted).
  int connections() const { return connections_; }

 private:
  StallingDisplay() = default;
  bool Listen(int backlog);
  void Serve(const std::string& target_socket, int answered);

  std::string display_;
  std::string socket_path_;
  int listener_ = -1;
  std::vector<int> held_;  // every descriptor to close at the end
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread server_;
  std::vector<std::thread> pumps_;  // started by server_ alone
};

}  // namespace pagelark::testing
