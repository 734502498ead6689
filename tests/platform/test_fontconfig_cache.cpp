// The fontconfig form keeps its picks between runs, and asks fontconfig
// again once anything that decided them changed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/posix/fontconfig_fonts.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

const FontRequest kMincho{{"MS Mincho", "serif"}, "ja"};

std::optional<InstalledFont> PickWith(const std::string& cache, bool& asked) {
  const FontconfigFonts fonts(cache);
  std::optional<InstalledFont> picked = fonts.Pick(kMincho);
  asked = fonts.AskedFontconfig();
  return picked;
}

TEST(FontconfigCache, APickIsKeptUntilWhatDecidedItChanges) {
  testing::TempDir dir;
  const std::string cache = dir / "cache/pagelark/japanese-fonts";
  bool asked = false;
  const std::optional<InstalledFont> first = PickWith(cache, asked);
  EXPECT_TRUE(asked) << "nothing kept yet";
  ASSERT_TRUE(testing::Exists(cache));
  const std::optional<InstalledFont> again = PickWith(cache, asked);
  EXPECT_FALSE(asked) << "kept: fontconfig is not even loaded";
  EXPECT_EQ(again.has_value(), first.has_value());
  if (first && again) {
    EXPECT_EQ(again->path, first->path);
    EXPECT_EQ(again->index, first->index);
    EXPECT_EQ(again->family, first->family);
  }
  // A variable that points fontconfig elsewhere, and a file that is not a
  // cache: asked again.
  ::setenv("FC_LANG", "ja", 1);
  PickWith(cache, asked);
  ::unsetenv("FC_LANG");
  EXPECT_TRUE(asked);
  testing::WriteFile(cache,
                     "pagelark-fonts 1\nstamp\t/\t0.0 0 0\npick\tMS Mincho,serif,:ja\t/x\t0\tX\n");
  const std::optional<InstalledFont> stale = PickWith(cache, asked);
  EXPECT_TRUE(asked) << "a stamp that no longer holds";
  EXPECT_EQ(stale.has_value(), first.has_value());
  if (stale && first) {
    EXPECT_EQ(stale->path, first->path);
  }
  // Without a cache file, every instance asks.
  PickWith("", asked);
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace pagelark
