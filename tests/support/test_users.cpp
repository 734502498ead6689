/*
 * Makes local users and groups with the system's admin programs, and prepares commands and files
 * for them. The Ensure functions look a name up, make it if it is missing and look it up again, so
 * the account database decides the result and not the exit code of the making. The ids found this
 * way go into AsUser, which builds a setpriv command line without running it, and into GiveTo,
 * which changes owners.
 */
#include "tests/support/test_users.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/spawn.h"

namespace pagelark::testing {

namespace {

// useradd and groupadd lock the account files: tests that make users at
// the same moment may have to try again.
bool RunAdmin(const std::vector<std::string>& command, std::string& why_not) {
  // A failure of whatever kind is tried again, 50 times with 100 ms after each, so a lasting one
  // takes five seconds or more to report. why_not may hold an earlier attempt's error even when a
  // later one succeeds.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const Finished finished = RunProgram(command);
    if (finished.exit_code == 0) return true;
    why_not = command[0] + ": " + finished.standard_error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

std::optional<TestUser> EnsureTestUser(const std::string& name, std::string& why_not) {
  if (::geteuid() != 0) {
    why_not = "needs root to make a second local user";
    return std::nullopt;
  }
  if (::getpwnam(name.c_str()) == nullptr) {
    const std::string useradd = FindOnPath("useradd").empty() ? "/usr/sbin/useradd" : "useradd";
    RunAdmin({useradd, "--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin", name},
             why_not);
  }
  // Another test may have made the user in the meantime: useradd then fails, yet the user is
  // there.
  const passwd* entry = ::getpwnam(name.c_str());
  if (entry == nullptr) return std::nullopt;
  return TestUser{name, entry->pw_uid, entry->pw_gid};
}

std::optional<gid_t> EnsureTestGroup(const std::string& name,
                                     const std::vector<std::string>& members,
                                     std::string& why_not) {
  if (::getgrnam(name.c_str()) == nullptr) {
    const std::string groupadd = FindOnPath("groupadd").empty() ? "/usr/sbin/groupadd" : "groupadd";
    RunAdmin({groupadd, name}, why_not);
  }
  const group* entry = ::getgrnam(name.c_str());
  if (entry == nullptr) return std::nullopt;
  // Copied now, since getgrnam's result lies in storage that a later lookup may overwrite.
  const gid_t gid = entry->gr_gid;
  for (const std::string& member : members) {
    const std::string usermod = FindOnPath("usermod").empty() ? "/usr/sbin/usermod" : "usermod";
    // Without --append, usermod would take the member out of its other supplementary groups.
    if (!RunAdmin({usermod, "--append", "--groups", name, member}, why_not)) return std::nullopt;
  }
  return gid;
}

std::vector<std::string> AsUser(const TestUser& user, std::vector<std::string> command,
                                std::optional<gid_t> extra_group) {
  std::vector<std::string> as = {"setpriv", "--reuid=" + std::to_string(user.uid),
                                 "--regid=" + std::to_string(user.gid)};
  // Changing uid and gid alone leaves the caller's supplementary groups, here root's, in place.
  as.push_back(extra_group ? "--groups=" + std::to_string(*extra_group) : "--clear-groups");
  as.push_back("--");
  as.insert(as.end(), command.begin(), command.end());
  return as;
}

void GiveTo(const std::string& path, const TestUser& user) {
  std::error_code error;
  ::lchown(path.c_str(), user.uid, user.gid);
  if (!std::filesystem::is_directory(path, error)) return;
  for (auto it = std::filesystem::recursive_directory_iterator(path, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    ::lchown(it->path().c_str(), user.uid, user.gid);
  }
}

}  // namespace pagelark::testing
