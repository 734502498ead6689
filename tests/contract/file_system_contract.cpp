// The cases of the FileSystem contract; the forms instantiate them.
#include "tests/contract/file_system_contract.h"

#include <algorithm>

namespace pagelark::contract {
namespace {

// These cases exercise a FileSystem first by path and then through held folders and locks. SetUp
// makes a fresh form for each case, At() places a name under its root, and Put() writes through
// the same form's ReplaceFile, so a broken ReplaceFile upsets many cases at once. The page cases
// follow a fixed order: hold the output folder, make a locked staging folder in it, write pages
// there, then move them out with RenameBetween. A failed assertion inside Put() leaves only Put(),
// and the case goes on.
TEST_P(FileSystemContract, EntriesAreToldApartByKind) {
  Put(At("file.txt"), "text");
  ASSERT_TRUE(files().CreateDirectories(At("folder")).ok());
  // The empty path has to answer no to all three questions, and must not pass for the current
  // folder.
  struct Case {
    std::string path;
    bool exists, directory, regular;
  } cases[] = {{At("file.txt"), true, false, true},
               {At("folder"), true, true, false},
               {At("missing"), false, false, false},
               {"", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files().Exists(c.path), c.exists);
    EXPECT_EQ(files().IsDirectory(c.path), c.directory);
    EXPECT_EQ(files().IsRegularFile(c.path), c.regular);
  }
}

TEST_P(FileSystemContract, CreateDirectoriesMakesEveryMissingFolderAndNotThroughAFile) {
  // Neither a nor b exists yet, so one call has to make three levels.
  const std::string deep = form_->Join(form_->Join(At("a"), "b"), "c");
  EXPECT_TRUE(files().CreateDirectories(deep).ok());
  EXPECT_TRUE(files().IsDirectory(deep));
  EXPECT_TRUE(files().CreateDirectories(deep).ok()) << "one that is there is fine";
  // A file cannot have a folder below it, so the call must report failure here and leave making
  // folders to paths that allow it.
  Put(At("plain"), "x");
  EXPECT_FALSE(files().CreateDirectories(form_->Join(At("plain"), "below")).ok());
}

TEST_P(FileSystemContract, ReadFileGivesTheWholeFileOrWhyNot) {
  // The length 3 is given because a string built from the bare literal would stop at the zero byte
  // and hold only "a".
  Put(At("data"), std::string("a\0b", 3));
  const Result<std::string> whole = files().ReadFile(At("data"), 64);
  ASSERT_TRUE(whole.ok()) << whole.reason();
  EXPECT_EQ(*whole, std::string("a\0b", 3));
  ASSERT_TRUE(files().CreateDirectories(At("folder")).ok());
  // The file has three bytes, so a limit of 2 refuses it outright and does not give a shortened
  // text. Too large a file is reported with the same kind as a folder.
  struct Case {
    std::string path;
    std::size_t limit;
    ErrorKind kind;
  } cases[] = {{At("missing"), 64, ErrorKind::kNotFound},
               {At("folder"), 64, ErrorKind::kNotRegularFile},
               {At("data"), 2, ErrorKind::kNotRegularFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    const Result<std::string> read = files().ReadFile(c.path, c.limit);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.status().kind(), c.kind) << read.reason();
    EXPECT_FALSE(read.reason().empty());
  }
}

TEST_P(FileSystemContract, ReadAtGivesTheBytesThereAndFewerAtTheEnd) {
  // With ten bytes, offset 2 and count 3 give "234", and offset 8 and count 5 give only "89".
  // Offset 10 is exactly the end, which is a success with no bytes, while a missing file is a
  // failure. Calling value() on a failed result ends the whole program, not just this case.
  Put(At("data"), "0123456789");
  EXPECT_EQ(files().ReadAt(At("data"), 2, 3).value(), "234");
  EXPECT_EQ(files().ReadAt(At("data"), 8, 5).value(), "89");
  EXPECT_EQ(files().ReadAt(At("data"), 10, 5).value(), "");
  EXPECT_FALSE(files().ReadAt(At("missing"), 0, 1).ok());
}

TEST_P(FileSystemContract, ReplaceAndRenameReplaceWhatIsThereWhole) {
  // The longer text goes first so that a leftover tail would show: overwriting in place without
  // truncating would give "secondversion, the longer one".
  Put(At("file"), "first version, the longer one");
  Put(At("file"), "second");
  EXPECT_EQ(files().ReadFile(At("file"), 1 << 10).value(), "second");
  ASSERT_TRUE(files().ReplaceCache(At("cache"), "rebuilt", 0600).ok());
  EXPECT_EQ(files().ReadFile(At("cache"), 1 << 10).value(), "rebuilt");
  Put(At("page"), "new page");
  ASSERT_TRUE(files().Rename(At("page"), At("file")).ok());
  EXPECT_EQ(files().ReadFile(At("file"), 1 << 10).value(), "new page");
  EXPECT_FALSE(files().Exists(At("page")));
  EXPECT_FALSE(files().Rename(At("page"), At("other")).ok()) << "nothing to move";
  // Nothing but the files themselves is left: no temporary file.
  EXPECT_EQ(files().ListFolder(form_->root()), (std::vector<std::string>{"cache", "file"}));
}

TEST_P(FileSystemContract, ListFolderGivesTheNamesSorted) {
  // Written out of order so that sorted names cannot come from creation order; the folder d is
  // listed among the files.
  for (const char* name : {"b", "a", "c"}) Put(At(name), name);
  ASSERT_TRUE(files().CreateDirectories(At("d")).ok());
  EXPECT_EQ(files().ListFolder(form_->root()), (std::vector<std::string>{"a", "b", "c", "d"}));
  // A missing folder gives an empty list and no error, so a caller cannot tell it from an empty
  // folder by this call.
  EXPECT_TRUE(files().ListFolder(At("missing")).empty());
}

TEST_P(FileSystemContract, AppendsAddToTheFileAndMakeItWhenMissing) {
  // The pieces of one call are joined with nothing between them: "one" and the line end make one
  // line. The second call adds after it.
  ASSERT_TRUE(files().AppendLocked(At("log"), {"one", "\r\n"}).ok());
  ASSERT_TRUE(files().AppendLocked(At("log"), {"two\r\n"}).ok());
  EXPECT_EQ(files().ReadFile(At("log"), 1 << 10).value(), "one\r\ntwo\r\n");
  // The file is made when missing, but its folder is not.
  EXPECT_FALSE(files().AppendLocked(form_->Join(At("missing"), "log"), {"x"}).ok());
}

TEST_P(FileSystemContract, ASharedLockBecomesExclusiveOnlyForItsOnlyHolder) {
  Result<std::unique_ptr<FileLock>> first = files().Lock(At("lock"), false);
  ASSERT_TRUE(first.ok()) << first.reason();
  {
    // The second lock lives only in this block. Its release at the closing brace is what lets the
    // same upgrade succeed afterwards, so the failed try must also leave the first lock usable.
    Result<std::unique_ptr<FileLock>> second = files().Lock(At("lock"), false);
    ASSERT_TRUE(second.ok()) << second.reason();
    EXPECT_FALSE((*first)->TryMakeExclusive()) << "another holds it shared";
  }
  EXPECT_TRUE((*first)->TryMakeExclusive());
}

TEST_P(FileSystemContract, AMadeFolderIsNewLockedAndHoldsItsInnerFolder) {
  const Result<std::unique_ptr<HeldFolder>> output = files().HoldFolder(form_->root());
  ASSERT_TRUE(output.ok()) << output.reason();
  // Both calls use the same prefix and inner name while the first folder is still held, so the
  // form has to find a different name for the second.
  Result<std::unique_ptr<HeldFolder>> first = files().MakeLockedFolder(**output, ".stage-", "tmp");
  Result<std::unique_ptr<HeldFolder>> second = files().MakeLockedFolder(**output, ".stage-", "tmp");
  ASSERT_TRUE(first.ok()) << first.reason();
  ASSERT_TRUE(second.ok()) << second.reason();
  EXPECT_NE((*first)->identity(), (*second)->identity());
  EXPECT_NE((*first)->path(), (*second)->path());
  const std::vector<std::string> names = files().ListFolder(form_->root());
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    SCOPED_TRACE(::testing::Message() << "names[" << (&name - &names[0]) << "]");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(name.rfind(".stage-", 0), 0u) << name;
    EXPECT_GT(name.size(), std::string(".stage-").size()) << "and characters of its own";
    EXPECT_TRUE(files().IsDirectory(form_->Join(At(name), "tmp"))) << name;
  }
  // Holding the same folder twice gives one identity.
  EXPECT_EQ(files().HoldFolder(form_->root()).value()->identity(), (*output)->identity());
  EXPECT_FALSE(files().HoldFolder(At("missing")).ok());
  // Written only now, because the listing above expects the two made folders and nothing else.
  Put(At("plain"), "x");
  EXPECT_FALSE(files().HoldFolder(At("plain")).ok()) << "only folders are held";
}

TEST_P(FileSystemContract, PagesAreStampedReadMovedAndRemovedThroughTheHolds) {
  const std::unique_ptr<HeldFolder> output = files().HoldFolder(form_->root()).value();
  std::unique_ptr<HeldFolder> staging = files().MakeLockedFolder(*output, ".stage-", "tmp").value();
  Put(form_->Join(staging->path(), "p_001.jpg"), "page one");
  // An older file waits under the final name, so the move below has to replace it and not merely
  // create one.
  Put(At("doc_001.jpg"), "an older image");
  const std::optional<FileStamp> stamp = files().StampIn(*staging, "p_001.jpg");
  ASSERT_TRUE(stamp.has_value());
  // "page one" is 8 bytes long; reading 10 bytes from offset 5 below therefore gives just "one".
  EXPECT_EQ(stamp->size, 8);
  EXPECT_FALSE(files().StampIn(*staging, "p_002.jpg").has_value());
  EXPECT_FALSE(files().StampIn(*staging, "tmp").has_value()) << "a folder is no page";
  EXPECT_EQ(files().ReadAtIn(*staging, "p_001.jpg", 5, 10).value(), "one");
  ASSERT_TRUE(files().RenameBetween(*staging, "p_001.jpg", *output, "doc_001.jpg").ok());
  EXPECT_EQ(files().ReadFile(At("doc_001.jpg"), 64).value(), "page one");
  EXPECT_FALSE(files().StampIn(*staging, "p_001.jpg").has_value());
  // The page has already been moved, so there is no source left. The listing at the end also shows
  // that no doc_002.jpg came of it.
  EXPECT_FALSE(files().RenameBetween(*staging, "p_001.jpg", *output, "doc_002.jpg").ok());
  // Removed with what is still inside it.
  Put(form_->Join(staging->path(), "p_002.jpg"), "left over");
  Put(form_->Join(form_->Join(staging->path(), "tmp"), "scratch"), "x");
  // The staging folder is still held at this point, so the removal has to work with the hold open.
  // What was moved to the output folder stays.
  EXPECT_TRUE(files().RemoveMadeFolder(*output, *staging).ok());
  EXPECT_EQ(files().ListFolder(form_->root()), (std::vector<std::string>{"doc_001.jpg"}));
}

TEST_P(FileSystemContract, OnlyFoldersNobodyHoldsAreTakenForAbandoned) {
  const std::unique_ptr<HeldFolder> output = files().HoldFolder(form_->root()).value();
  std::unique_ptr<HeldFolder> held = files().MakeLockedFolder(*output, ".stage-", "tmp").value();
  const std::string held_name = files().ListFolder(form_->root()).front();
  std::string left_path;
  {
    // Made and let go of without being removed: as a killed run leaves it.
    std::unique_ptr<HeldFolder> left = files().MakeLockedFolder(*output, ".stage-", "tmp").value();
    Put(form_->Join(left->path(), "p_001.jpg"), "page");
    left_path = left->path();
  }
  const std::string left_mark = form_->Join(left_path, kMadeFolderMark);
  ASSERT_TRUE(files().IsRegularFile(left_mark)) << "every made folder holds its mark";
  // Named and laid out like a made folder, this user's and private, but
  // not made by MakeLockedFolder (one renamed so by someone who may rename
  // entries here): no mark, or a copy of the mark a made folder holds.
  for (const std::string name : {".stage-mine", ".stage-copied"}) {
    ASSERT_TRUE(files().EnsurePrivateFolder(At(name)).ok());
    ASSERT_TRUE(files().CreateDirectories(form_->Join(At(name), "tmp")).ok());
    Put(form_->Join(At(name), "p_001.jpg"), "the user's own");
  }
  Put(form_->Join(At(".stage-copied"), kMadeFolderMark), files().ReadFile(left_mark, 4096).value());
  ASSERT_TRUE(files().CreateDirectories(At("other")).ok());
  Put(At(".stage-file"), "not a folder");
  files().RemoveAbandonedFolders(*output, ".stage-", "tmp");
  std::vector<std::string> expected = {".stage-copied", ".stage-file", ".stage-mine", held_name,
                                       "other"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files().ListFolder(form_->root()), expected);
  for (const std::string name : {".stage-mine", ".stage-copied"}) {
    EXPECT_EQ(files().ReadFile(form_->Join(At(name), "p_001.jpg"), 64).value(), "the user's own")
        << name;
  }
}

TEST_P(FileSystemContract, APublishedPageReplacesALinkAndNeverWritesThroughIt) {
  Put(At("victim"), "precious");
  // The link takes the name the page will be published under. The skip leaves the case at once, so
  // nothing below runs without a link.
  if (!form_->MakeLink(At("victim"), At("doc_001.jpg"))) {
    GTEST_SKIP() << GetParam().name << " cannot plant a link";
  }
  const std::unique_ptr<HeldFolder> output = files().HoldFolder(form_->root()).value();
  std::unique_ptr<HeldFolder> staging = files().MakeLockedFolder(*output, ".stage-", "tmp").value();
  Put(form_->Join(staging->path(), "p_001.jpg"), "page");
  ASSERT_TRUE(files().RenameBetween(*staging, "p_001.jpg", *output, "doc_001.jpg").ok());
  // This check tells replacing from writing through: in both cases doc_001.jpg would read "page",
  // but writing through the link would have changed victim as well.
  EXPECT_EQ(files().ReadFile(At("victim"), 64).value(), "precious");
  EXPECT_EQ(files().ReadFile(At("doc_001.jpg"), 64).value(), "page");
  // A link named like a made folder is never followed by the cleaner.
  ASSERT_TRUE(files().CreateDirectories(form_->Join(At("elsewhere"), "tmp")).ok());
  // Seen through the link, elsewhere has an inner tmp and no holder, so it would look abandoned to
  // a cleaner that followed links.
  ASSERT_TRUE(form_->MakeLink(At("elsewhere"), At(".stage-link")));
  files().RemoveAbandonedFolders(*output, ".stage-", "tmp");
  EXPECT_TRUE(files().IsDirectory(form_->Join(At("elsewhere"), "tmp")));
}

}  // namespace
}  // namespace pagelark::contract
