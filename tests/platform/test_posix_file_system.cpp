// Files on POSIX: what the batch and the registry rely on.
#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

// Many writers appending records of several pieces at once, each record
// large enough to take more than one write: every record lands whole.
TEST(PosixFileSystem, AppendsOfManyWritersNeverInterleave) {
  testing::TempDir dir;
  const std::string log = dir / "run.log";
  constexpr int kWriters = 8, kRecords = 40;
  // 96 * 1024 is 98304 bytes, so that a record does not fit in one small write.
  constexpr std::size_t kBody = 96 * 1024;
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&, writer] {
      // Each thread has its own file system object, so the exclusion cannot rest on a lock kept
      // inside one shared object.
      PosixFileSystem files;
      for (int record = 0; record < kRecords; ++record) {
        const std::string head = std::to_string(writer) + ":" + std::to_string(record);
        // The letter is derived from the record's number, so neighbours differ: writer 2, record 5
        // gives 85 % 26 = 7, an 'h'.
        const std::string body(kBody, static_cast<char>('a' + (writer * kRecords + record) % 26));
        ASSERT_TRUE(files.AppendLocked(log, {head, "\r\n", body, "\n"}).ok());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  const std::string text = testing::ReadFile(log);
  std::vector<int> seen(kWriters * kRecords, 0);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a record cut at " << at;
    const std::string head = text.substr(at, end - at);
    const std::size_t colon = head.find(':');
    ASSERT_NE(colon, std::string::npos)
        << "not a record head at " << at << ": " << head.substr(0, 20);
    const int writer = std::stoi(head.substr(0, colon));
    const int record = std::stoi(head.substr(colon + 1));
    const char letter = static_cast<char>('a' + (writer * kRecords + record) % 26);
    const std::size_t body = end + 2;
    // Room for the body and its final "\n"; this keeps the index two lines below within the text.
    ASSERT_LE(body + kBody + 1, text.size());
    // The first other character must be the closing newline. A piece of another record inside the
    // body would end the run of letters earlier.
    ASSERT_EQ(text.find_first_not_of(letter, body), body + kBody) << head << " is not whole";
    ASSERT_EQ(text[body + kBody], '\n');
    ++seen[writer * kRecords + record];
    at = body + kBody + 1;
  }
  // 0 would be a lost record, 2 one written twice.
  for (int count : seen) EXPECT_EQ(count, 1);
}

// On a file system whose flock fails (refuse_flock preloaded), a record
// still goes in whole, unlocked, where the lock is not to be had there
// (no locks at all); any other failure comes back with its reason.
TEST(PosixFileSystem, AnAppendWhereFlockFailsWritesTheRecordOrSaysWhy) {
  testing::TempDir dir;
  const std::string log = dir / "run.log";
  testing::WriteFile(log, "an earlier record\n");
  const struct {
    const char* why;
    int error;
    std::string answer;
  } cases[] = {
      {"no locks: ENOLCK", ENOLCK, "ok\n"},
      {"no locks: EOPNOTSUPP", EOPNOTSUPP, "ok\n"},
      {"no locks: EINVAL", EINVAL, "ok\n"},
      {"no locks: ENOSYS", ENOSYS, "ok\n"},
      {"another failure: EIO", EIO, "0 flock: " + log + ": Input/output error\n"},
  };
  std::string expected = "an earlier record\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const testing::Finished appended = testing::RunProgram(
        {APPEND_RECORD_PATH, log, c.why}, {{"LD_PRELOAD", REFUSE_FLOCK_PATH},
                                           {"REFUSE_FLOCK_UNDER", dir.path()},
                                           {"REFUSE_FLOCK_ERRNO", std::to_string(c.error)},
                                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    EXPECT_EQ(appended.standard_output, c.answer);
    if (c.answer == "ok\n") expected += std::string(c.why) + "\n";
    EXPECT_EQ(testing::ReadFile(log), expected);
  }
}

}  // namespace
}  // namespace pagelark
