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

}  // namespace
}  // namespace pagelark
