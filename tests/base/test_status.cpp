// Results hand out their value only when there is one.
#include "base/status.h"

#include <gtest/gtest.h>

#include <string>

namespace pagelark {
namespace {

TEST(ResultDeathTest, AFailureAskedForItsValueEndsTheProgramAtOnce) {
  const Result<std::string> failed = Status::Error("no such file");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.reason(), "no such file");
  EXPECT_DEATH(static_cast<void>(failed.value()), "the value of a failed result was asked for");
  EXPECT_DEATH(static_cast<void>(failed->size()), "failed result");
  const Result<std::string> found = std::string("text");
  EXPECT_EQ(found.value(), "text");
  EXPECT_EQ(found->size(), 4u);
}

// A message that names a path gives the reason without naming it again.
TEST(NamedReason, NamesThePathOnce) {
  struct Case {
    const char* path;
    const char* reason;
    const char* named;
  } cases[] = {
      {"C:\\out\\a_001.png", "C:\\out\\a_001.png: denied", "C:\\out\\a_001.png: denied"},
      {"C:\\out\\a_001.png", "C:\\out\\.pagelark-x\\p_001.png: gone",
       "C:\\out\\a_001.png: C:\\out\\.pagelark-x\\p_001.png: gone"},
      {"/out/a", "rename: /out/a: busy", "/out/a: rename: /out/a: busy"},
      {"/out/a", "/out/ab: busy", "/out/a: /out/ab: busy"},
      {"/out/a", "", "/out/a: "},
  };
  for (const Case& c : cases) EXPECT_EQ(NamedReason(c.path, c.reason), c.named) << c.reason;
  EXPECT_EQ(WithoutPath("/w/Pagelark", "/w/Pagelark: not a folder"), "not a folder");
}

}  // namespace
}  // namespace pagelark
