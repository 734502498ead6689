/*
 * Loads a window-system module at run time and calls its entry function, and finds the
 * executable's folder through /proc.
 */
#include "platform/posix/window_module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "platform/window_module.h"

namespace pagelark {

Result<std::unique_ptr<WindowSystem>> OpenWindowModule(const std::string& path,
                                                       const std::string& application_title,
                                                       int start_timeout_ms) {
  // Local: the module's symbols never stand in for the program's.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    return Status::Error(reason != nullptr ? reason : path);
  }
  auto entry = reinterpret_cast<WindowModuleEntry>(::dlsym(module, kWindowModuleEntry));
  if (entry == nullptr) {
    ::dlclose(module);
    return Status::Error(path + ": " + kWindowModuleEntry + " がありません");
  }
  // The returned pointer is owned from here on; a null one passes through as a successful result
  // holding nullptr.
  return std::unique_ptr<WindowSystem>(entry(application_title.c_str(), start_timeout_ms));
}

std::string ExecutableFolder() {
  char target[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
  // readlink adds no terminating zero and cuts a long path silently, so a full buffer counts as
  // failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return "";
  const std::string path(target, static_cast<std::size_t>(length));
  // "/opt/app/run" gives "/opt/app".
  return path.substr(0, path.rfind('/'));
}

}  // namespace pagelark
