// Starts a program with a signal already sent to it and blocked, as a
// caller that blocked it would hand it on: the program sees it as soon as
// it takes the signal.
//
//   start_with_signal SIGNAL PROGRAM [ARGUMENT...]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: start_with_signal SIGNAL PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const int signal_number = std::atoi(argv[1]);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, signal_number);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  raise(signal_number);  // pending, and kept so over exec
  execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
