/*
 * Judges os::replace_file by what it leaves on disk: content, mode, links and the names in the
 * folder. The temporary file has a random name that cannot be looked up, so comparing a whole
 * folder listing is what reveals one left behind.
 */
#include "platform/os/write_file.h"

#include <gtest/gtest.h>

#include "platform/os/read_file.h"
#include "testing/temp_folder.h"

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> listing(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename());
  // directory_iterator promises no order, so the names are sorted to be comparable with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFile, WritesNewAndReplacesOldFilesKeepingTheirMode) {
  testing::TempFolder folder;
  ASSERT_TRUE(os::replace_file(folder / "new.json", "{}"));
  EXPECT_EQ(os::read_file(folder / "new.json").value_or(""), "{}");

  // The modes are 0600 and 0744. A new file starts from 0666 and has no execute bit, so 0744 can
  // only come from the old file.
  for (fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                         fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read}) {
    fs::path old = folder.write("old.json", "old content");
    fs::permissions(old, mode);
    ASSERT_TRUE(os::replace_file(old, "new"));
    EXPECT_EQ(os::read_file(old).value_or(""), "new");
    EXPECT_EQ(fs::status(old).permissions(), mode);
  }
  EXPECT_EQ(listing(folder.path()), (std::vector<fs::path>{"new.json", "old.json"}));
}

TEST(ReplaceFile, WritesThroughALink) {
  testing::TempFolder folder;
  fs::path real = folder.write("store/real.json", "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  // A relative link is resolved from the folder the link is in, not from the working directory.
  fs::create_symlink("store/real.json", folder / "link.json");
  ASSERT_TRUE(os::replace_file(folder / "link.json", "new"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.json")));
  EXPECT_EQ(os::read_file(real).value_or(""), "new");
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The temporary file is made beside the real file, so a leftover would be in "store" and not
  // next to the link.
  EXPECT_EQ(listing(folder / "store"), std::vector<fs::path>{"real.json"});
}

TEST(ReplaceFile, AFailureLeavesTheTargetAndNoTemporaryFile) {
  testing::TempFolder folder;
  // A folder as the target lets the temporary file be written and fails only at the rename, which
  // exercises the clean-up.
  fs::create_directories(folder / "taken.json/inside");
  auto over_folder = os::replace_file(folder / "taken.json", "x");
  ASSERT_FALSE(over_folder);
  EXPECT_EQ(over_folder.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(folder / "taken.json/inside"));
  EXPECT_EQ(listing(folder.path()), std::vector<fs::path>{"taken.json"});

  auto no_folder = os::replace_file(folder / "missing/a.json", "x");
  ASSERT_FALSE(no_folder);
  // Here opening the temporary file fails, and the message starts with its random path, so only
  // the end can be compared.
  EXPECT_TRUE(no_folder.error().ends_with("No such file or directory (os error 2)"));
}

}  // namespace
