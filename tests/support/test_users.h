// Local users and groups of the tests' own, for the cases that need a
// second person on the machine (someone who may rename entries in a shared
// folder) or a user that limits apply to (root passes a process limit by).
// Made only when the tests run as root; the tests skip otherwise.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace pagelark::testing {

struct TestUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The user, made when missing (no home, no login); nullopt with the reason
// in why_not when it cannot be.
std::optional<TestUser> EnsureTestUser(const std::string& name, std::string& why_not);

// The group with these users in it, made when missing.
std::optional<gid_t> EnsureTestGroup(const std::string& name,
                                     const std::vector<std::string>& members, std::string& why_not);

// The command run as user (setpriv), with only its own group, or also the
// extra group.
std::vector<std::string> AsUser(const TestUser& user, std::vector<std::string> command,
                                std::optional<gid_t> extra_group = std::nullopt);

// Hands the path (and, for a folder, all it holds) to the user.
void GiveTo(const std::string& path, const TestUser& user);

}  // namespace pagelark::testing
