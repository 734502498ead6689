// The limits a control group sets, read from a tree of the test's own laid
// out as the kernel lays out /proc/self/cgroup and /sys/fs/cgroup.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/posix/cgroup_limits.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::WriteFile;

// Lays out small control group trees in a temporary folder and compares what ReadCgroupLimits
// finds with the expected processor count and free memory. Each case gives the files to write and
// the two results, where std::nullopt means no limit and 0 means a limit that is used up. The
// cases cover both versions of the kernel's layout and the two side by side.
struct Case {
  const char* name;
  std::map<std::string, std::string> files;  // relative to the root
  std::optional<double> processors;
  std::optional<std::uint64_t> free_memory;
};

TEST(CgroupLimits, TheTightestLimitAlongTheWayToTheRoot) {
  const Case cases[] = {
      {"no control groups at all", {}, std::nullopt, std::nullopt},
      {"v2 without limits",
       {{"proc/self/cgroup", "0::/user.slice/run\n"},
        {"sys/fs/cgroup/user.slice/run/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/user.slice/run/memory.max", "max\n"}},
       std::nullopt,
       std::nullopt},
      {"v2 quota and memory on the group, a tighter memory limit above it",
       {{"proc/self/cgroup", "0::/user.slice/run\n"},
        {"sys/fs/cgroup/user.slice/run/cpu.max", "150000 100000\n"},
        {"sys/fs/cgroup/user.slice/run/memory.max", "4000000000\n"},
        {"sys/fs/cgroup/user.slice/run/memory.current", "1000000000\n"},
        {"sys/fs/cgroup/user.slice/memory.max", "2000000000\n"},
        {"sys/fs/cgroup/user.slice/memory.current", "1500000000\n"}},
       1.5,
       500000000},
      {"v2 used past its limit has nothing free",
       {{"proc/self/cgroup", "0::/a\n"},
        {"sys/fs/cgroup/a/memory.max", "1000\n"},
        {"sys/fs/cgroup/a/memory.current", "2000\n"}},
       std::nullopt,
       0},
      {"v1 in a container: the host's path is not there, the mount's root has the limits",
       {{"proc/self/cgroup", "4:memory:/docker/abc\n2:cpu,cpuacct:/docker/abc\n1:name=systemd:/\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "3000000000\n"},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "1000000000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "200000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       2.0,
       2000000000},
      {"v1 without limits: quota -1 and the largest page-aligned number",
       {{"proc/self/cgroup", "4:memory:/\n1:cpu:/\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       std::nullopt,
       std::nullopt},
      {"v2: inactive page cache is free, active page cache and the rest are used",
       {{"proc/self/cgroup", "0::/a\n"},
        {"sys/fs/cgroup/a/memory.max", "4000000000\n"},
        {"sys/fs/cgroup/a/memory.current", "3000000000\n"},
        {"sys/fs/cgroup/a/memory.stat",
         "anon 500000000\nfile 2500000000\nactive_file 500000000\n"
         "inactive_file 2000000000\nshmem 0\n"}},
       std::nullopt,
       3000000000},
      {"v2: more inactive than in use (a stat read a moment apart) frees the whole limit",
       {{"proc/self/cgroup", "0::/a\n"},
        {"sys/fs/cgroup/a/memory.max", "1000\n"},
        {"sys/fs/cgroup/a/memory.current", "500\n"},
        {"sys/fs/cgroup/a/memory.stat", "inactive_file 800\n"}},
       std::nullopt,
       1000},
      {"v1: the subtree's inactive page cache is free, the group's own line is not the one read",
       {{"proc/self/cgroup", "4:memory:/job\n"},
        {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "4000000000\n"},
        {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", "3500000000\n"},
        {"sys/fs/cgroup/memory/job/memory.stat",
         "cache 3000000000\nrss 500000000\ninactive_file 100\nactive_file 1000000000\n"
         "total_cache 3000000000\ntotal_active_file 1000000000\n"
         "total_inactive_file 2000000000\n"}},
       std::nullopt,
       2500000000},
      {"hybrid: v2's unified mount beside v1's",
       {{"proc/self/cgroup", "0::/app\n"}, {"sys/fs/cgroup/unified/app/cpu.max", "50000 100000\n"}},
       0.5,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir root;
    for (const auto& [path, content] : c.files) {
      testing::MakeDirs(root / path.substr(0, path.rfind('/')));
      WriteFile(root / path, content);
    }
    const CgroupLimits limits = ReadCgroupLimits(root.path());
    EXPECT_EQ(limits.processors, c.processors);
    EXPECT_EQ(limits.free_memory, c.free_memory);
  }
}

}  // namespace
}  // namespace pagelark
