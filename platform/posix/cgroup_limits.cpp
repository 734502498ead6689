#include "platform/posix/cgroup_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace pagelark {

namespace {

std::optional<std::string> FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

std::optional<std::uint64_t> Number(const std::string& text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // No digits at the start, as in "max" or an empty text, means no number. The minus sign needs
  // its own test because strtoull accepts it and would turn "-1" into a huge value.
  if (end == text.c_str() || text[0] == '-') return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

// The folder of the group, then each folder above it up to the mount's
// root. Inside a container the group's path may name the host's view; the
// folders that are not there are passed over.
std::vector<std::string> GroupFolders(const std::string& mount, std::string group) {
  std::vector<std::string> folders;
  for (;;) {
    folders.push_back(mount + group);
    if (group.empty() || group == "/") break;
    const std::size_t slash = group.rfind('/');
    // "/a/b" becomes "/a" and then "", so the folders are mount/a/b, mount/a and the mount itself.
    // The empty group ends the loop.
    group = slash == std::string::npos || slash == 0 ? "" : group.substr(0, slash);
  }
  return folders;
}

template <typename T>
void KeepSmaller(std::optional<T>& kept, std::optional<T> found) {
  // An empty found never clears a limit that is already kept.
  if (found && (!kept || *found < *kept)) kept = found;
}

// "max 100000" or "200000 100000".
std::optional<double> V2Processors(const std::string& folder) {
  const std::optional<std::string> line = FirstLine(folder + "/cpu.max");
  if (!line) return std::nullopt;
  std::istringstream fields(*line);
  std::string quota, period;
  fields >> quota >> period;
  const std::optional<std::uint64_t> q = Number(quota), p = Number(period);
  if (!q || !p || *p == 0) return std::nullopt;
  // The quota is processor time per period, so "200000 100000" gives 2 processors and "50000
  // 100000" gives 0.5. A quota of "max" has already returned above as no limit.
  return static_cast<double>(*q) / static_cast<double>(*p);
}

std::optional<double> V1Processors(const std::string& folder) {
  const std::optional<std::string> quota = FirstLine(folder + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = FirstLine(folder + "/cpu.cfs_period_us");
  if (!quota || !period) return std::nullopt;
  const std::optional<std::uint64_t> q = Number(*quota), p = Number(*period);  // -1: none
  if (!q || !p || *p == 0) return std::nullopt;
  return static_cast<double>(*q) / static_cast<double>(*p);
}

// The value of one "name value" line of a memory.stat file; 0 when absent.
std::uint64_t StatValue(const std::string& stat_file, const std::string& name) {
  std::ifstream in(stat_file);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ' ') {
      return Number(line.substr(name.size() + 1)).value_or(0);
    }
  }
  return 0;
}

// The limit less what is in use. The usage counts the page cache too; its
// inactive part (reclaimable_stat in memory.stat) the kernel takes back
// before it holds the group to its limit, so that part is free for work.
std::optional<std::uint64_t> FreeUnder(const std::string& folder, const std::string& limit_name,
                                       const std::string& usage_name,
                                       const std::string& reclaimable_stat) {
  const std::optional<std::string> limit_text = FirstLine(folder + "/" + limit_name);
  if (!limit_text) return std::nullopt;
  const std::optional<std::uint64_t> limit = Number(*limit_text);  // "max": none
  // v1 writes "no limit" as the largest page-aligned number.
  if (!limit || *limit >= (std::uint64_t{1} << 62)) return std::nullopt;
  const std::optional<std::string> usage_text = FirstLine(folder + "/" + usage_name);
  std::uint64_t used = usage_text ? Number(*usage_text).value_or(0) : 0;
  const std::uint64_t reclaimable = StatValue(folder + "/memory.stat", reclaimable_stat);
  used = reclaimable < used ? used - reclaimable : 0;
  return used < *limit ? *limit - used : 0;
}

}  // namespace

CgroupLimits ReadCgroupLimits(const std::string& root) {
  CgroupLimits limits;
  std::ifstream groups(root + "/proc/self/cgroup");
  const std::string mounts = root + "/sys/fs/cgroup";
  // "0::/path" for v2; "4:memory:/path", "1:cpu,cpuacct:/path" for v1.
  for (std::string line; std::getline(groups, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string group = line.substr(second + 1);
    if (controllers.empty()) {
      for (const std::string& mount : {mounts, mounts + "/unified"}) {
        for (const std::string& folder : GroupFolders(mount, group)) {
          KeepSmaller(limits.processors, V2Processors(folder));
          KeepSmaller(limits.free_memory,
                      FreeUnder(folder, "memory.max", "memory.current", "inactive_file"));
        }
      }
      continue;
    }
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) {
      const std::string mount = mounts + "/" + controllers;
      for (const std::string& folder : GroupFolders(mount, group)) {
        if (name == "cpu") KeepSmaller(limits.processors, V1Processors(folder));
        if (name == "memory") {
          // v1's usage is the whole subtree's: so is total_inactive_file.
          KeepSmaller(limits.free_memory,
                      FreeUnder(folder, "memory.limit_in_bytes", "memory.usage_in_bytes",
                                "total_inactive_file"));
        }
      }
    }
  }
  return limits;
}

}  // namespace pagelark
