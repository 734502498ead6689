#include "platform/qt/bounded_start.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/qt/qt_window_system.h"
#include "platform/qt/x11_connection.h"
#include "platform/qt_platform_names.h"

namespace pagelark {

namespace {

// The sockets open now, each by its descriptor and inode: a descriptor
// closed meanwhile may come back as another socket.
std::map<int, ino_t> OpenSockets() {
  std::map<int, ino_t> open;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(folder)) {
      struct stat info;
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] != '.' && ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode)) {
        open.emplace(fd, info.st_ino);
      }
    }
    ::closedir(folder);
  }
  return open;
}

// Qt's complaints about a display it gave up on are not the user's: the
// program says it goes on without windows.
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

bool StartWithin(QtWindowSystem& windows, const std::string& platform, int timeout_ms) {
  const std::map<int, ino_t> before = OpenSockets();
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false, gave_up = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (done_signal.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return done; })) {
      return;
    }
    gave_up = true;
    for (const auto& [fd, inode] : OpenSockets()) {
      const auto earlier = before.find(fd);
      if (earlier == before.end() || earlier->second != inode) ::shutdown(fd, SHUT_RDWR);
    }
  });
  const QtMessageHandler previous = qInstallMessageHandler(Quiet);
  windows.EnsureApplication(platform + ";offscreen");
  qInstallMessageHandler(previous);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  done_signal.notify_one();
  watchdog.join();
  return !gave_up && !IsInvisiblePlatform(QGuiApplication::platformName().toStdString()) &&
         QGuiApplication::primaryScreen() != nullptr && !X11ConnectionLost();
}

}  // namespace pagelark
