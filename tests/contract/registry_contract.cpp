// The cases of the Registry contract; the forms instantiate them.
#include "tests/contract/registry_contract.h"

#include <algorithm>

namespace pagelark::contract {
namespace {

// Values and subkeys are written through one key object and read back through another, so the
// checks after a commit rest on what was stored. Open needs the key to exist and otherwise gives
// kNotFound; Create succeeds either way, and created_new() tells which it was. Each case works
// under the path its form hands out.
TEST_P(RegistryContract, AKeyIsNewOnceAndItsValuesComeBackWhole) {
  const std::string path = form_->key_path();
  EXPECT_TRUE(registry().Open(RegRoot::kCurrentUser, path).status().Is(ErrorKind::kNotFound));
  Result<RegistryKeyPtr> key = registry().Create(RegRoot::kCurrentUser, path);
  ASSERT_TRUE(key.ok()) << key.reason();
  EXPECT_TRUE((*key)->created_new());
  const RegValue values[] = {
      DwordValue(300),
      StringValue("-"),
      // A string stored without its terminating zero keeps its bytes.
      RegValue{reg::kSz, "no terminator"},
      RegValue{reg::kBinary, std::string("\x00\x01\xff", 3)},
  };
  // Paired with values by index, so the two arrays must keep the same length and order.
  const char* names[] = {"DPI", "OUTPUT", "UNENDED", "BYTES"};
  for (std::size_t i = 0; i < std::size(values); ++i) (*key)->Set(names[i], values[i]);
  // What was set reads back through the key before the commit, by any case.
  EXPECT_EQ((*key)->Read("dpi"), DwordValue(300));
  ASSERT_TRUE((*key)->Commit().ok());

  // Creating a key that is already there must succeed and leave its values alone, as the reads
  // below show.
  Result<RegistryKeyPtr> again = registry().Create(RegRoot::kCurrentUser, path);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE((*again)->created_new()) << "there since the commit";
  Result<RegistryKeyPtr> opened = registry().Open(RegRoot::kCurrentUser, path);
  ASSERT_TRUE(opened.ok()) << opened.reason();
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ((*opened)->Read(names[i]), values[i]);
  }
  EXPECT_FALSE((*opened)->Read("MISSING").has_value());
}

TEST_P(RegistryContract, SubkeysAreListedAndAMissingOneIsNotFound) {
  const std::string path = form_->key_path();
  for (const char* version : {"9.56", "10.01"}) {
    // Only the subkeys are created, never path itself, so opening the parent below relies on
    // Create making the keys in between.
    Result<RegistryKeyPtr> key = registry().Create(RegRoot::kCurrentUser, path + "\\" + version);
    ASSERT_TRUE(key.ok()) << key.reason();
    (*key)->Set("", StringValue("C:\\gs"));
    ASSERT_TRUE((*key)->Commit().ok());
  }
  Result<RegistryKeyPtr> parent = registry().Open(RegRoot::kCurrentUser, path);
  ASSERT_TRUE(parent.ok()) << parent.reason();
  std::vector<std::string> subkeys = (*parent)->Subkeys();
  // Subkeys may come in any order. Sorted as text, "10.01" stands before "9.56" because 1 comes
  // before 9.
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (std::vector<std::string>{"10.01", "9.56"}));
  Result<RegistryKeyPtr> version = (*parent)->OpenSubkey("10.01");
  ASSERT_TRUE(version.ok()) << version.reason();
  // The empty name stands for the key's default value.
  EXPECT_EQ((*version)->Read(""), StringValue("C:\\gs"));
  EXPECT_TRUE((*parent)->OpenSubkey("9.57").status().Is(ErrorKind::kNotFound));
}

}  // namespace
}  // namespace pagelark::contract
