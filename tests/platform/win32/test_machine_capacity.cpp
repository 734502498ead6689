// The capacity the batch sizes itself by: the processors the program may
// use (its affinity mask, its job's hard cap) and the memory free to it
// (no more than its job's limit leaves).
#include "platform/win32/machine_capacity.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace pagelark::win32 {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

TEST(MachineCapacity, WhatTheProgramMayUseOfTheMachine) {
  struct Case {
    const char* name;
    CapacityFigures figures;
    int processors;
    std::uint64_t memory;
  } cases[] = {
      {"the whole machine", {8, 0, 0, 4096 * kMiB, 0, false}, 8, 4096 * kMiB},
      {"an affinity mask of two", {8, 2, 0, 4096 * kMiB, 0, false}, 2, 4096 * kMiB},
      {"a quarter of the machine", {8, 0, 2500, 4096 * kMiB, 0, false}, 2, 4096 * kMiB},
      {"a share rounded up", {8, 0, 3000, 4096 * kMiB, 0, false}, 3, 4096 * kMiB},
      {"a tiny share is one processor", {8, 0, 1, 4096 * kMiB, 0, false}, 1, 4096 * kMiB},
      {"all of it", {8, 0, 10000, 4096 * kMiB, 0, false}, 8, 4096 * kMiB},
      {"mask and cap, the smaller", {16, 6, 2500, 4096 * kMiB, 0, false}, 4, 4096 * kMiB},
      {"the job's room below what is free",
       {8, 0, 0, 4096 * kMiB, 300 * kMiB, true},
       8,
       300 * kMiB},
      {"what is free below the job's room", {8, 0, 0, 200 * kMiB, 300 * kMiB, true}, 8, 200 * kMiB},
      {"a job with no room left", {8, 0, 0, 4096 * kMiB, 0, true}, 8, 1},
      {"free memory unknown, the job's room", {8, 0, 0, 0, 300 * kMiB, true}, 8, 300 * kMiB},
      {"nothing known", {0, 0, 0, 0, 0, false}, 1, 0},
  };
  for (const Case& c : cases) {
    const MachineCapacity capacity = CapacityOf(c.figures);
    EXPECT_EQ(capacity.processors, c.processors) << c.name;
    EXPECT_EQ(capacity.available_memory, c.memory) << c.name;
  }
}

// Ghostscript inherits the program's affinity mask: the processors it
// leaves are all the batch can use at once.
TEST(MachineCapacity, FollowsTheProcessAffinityMask) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  if ((system & (system - 1)) == 0) GTEST_SKIP() << "one processor";
  const int all = ReadMachineCapacity().processors;
  DWORD_PTR two = system & (system - 1);
  two = (system ^ two) | (two & ~(two - 1));  // the two lowest processors
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), two));
  const MachineCapacity restricted = ReadMachineCapacity();
  SetProcessAffinityMask(GetCurrentProcess(), process);
  EXPECT_EQ(restricted.processors, 2);
  EXPECT_GE(all, 2);
  EXPECT_GT(restricted.available_memory, 0u);
}

// Read again before each run that would start beside others: the free
// physical memory now, which Wine's figures bound (it keeps no job limits).
TEST(MachineCapacity, AvailableMemoryIsWhatIsFreeNow) {
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  const std::uint64_t available = AvailableMemory();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, memory.ullTotalPhys);
}

}  // namespace
}  // namespace pagelark::win32
