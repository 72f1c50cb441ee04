/*
 * Writes small archives with testing::write_zip, unpacks them with os::unzip_into into out_, and
 * checks the files, their modes and the size bounds. Failures are told apart by stage: Open, Read
 * or Extract. The fixture gives each test its own folder, with an empty out_ created before the
 * test body runs.
 */
#include "platform/os/zip.h"
#include "platform/os/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_folder.h"
#include "testing/zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing::ZipFixtureEntry;

class UnzipTest : public ::testing::Test {
 protected:
  // The path is the same on each call, so a test works with one archive at a time.
  fs::path archive(const std::vector<ZipFixtureEntry>& entries) {
    fs::path path = folder_ / "archive.zip";
    testing::write_zip(path, entries);
    return path;
  }

  testing::TempFolder folder_;
  // Members are initialised in the order they are declared, so this must stay below folder_, which
  // it uses.
  fs::path out_ = folder_ / "out";
  void SetUp() override { fs::create_directory(out_); }
};

TEST_F(UnzipTest, ExtractsFilesAndFolders) {
  auto result = os::unzip_into(archive({{"top/", ""},
                                        {"top/bin/ffmpeg", "#!/bin/sh\n"},
                                        {"top/doc/readme.txt", "hi"},
                                        {"top/empty/", ""}}),
                               out_);
  ASSERT_TRUE(result) << result.error().reason;
  EXPECT_EQ(os::read_file(out_ / "top/bin/ffmpeg").value_or(""), "#!/bin/sh\n");
  EXPECT_EQ(os::read_file(out_ / "top/doc/readme.txt").value_or(""), "hi");
  EXPECT_TRUE(fs::is_directory(out_ / "top/empty"));
  // The expected mode is 0644, so even a script under bin/ comes out without an execute bit. The
  // mask leaves out the set-id and sticky bits.
  EXPECT_EQ(fs::status(out_ / "top/bin/ffmpeg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(UnzipTest, EntriesThatLeaveTheFolderFailTheExtraction) {
  // Seen from out_, "../escaped" and "top/../../escaped" both name folder_ / "escaped", the path
  // checked in the loop. The last case marks its entry as a symbolic link through the mode, with
  // "/etc" as the link's target.
  const std::vector<ZipFixtureEntry> cases[] = {
      {{"../escaped", "x"}},
      {{"top/../../escaped", "x"}},
      {{"/tmp/absolute-escape", "x"}},
      {{"top/", ""}, {"top/link", "/etc", S_IFLNK | 0777}},
  };
  for (const auto& entries : cases) {
    auto result = os::unzip_into(archive(entries), out_);
    ASSERT_FALSE(result) << entries.back().name;
    EXPECT_EQ(result.error().stage, os::UnzipStage::Extract) << entries.back().name;
    EXPECT_FALSE(fs::exists(folder_ / "escaped"));
    EXPECT_FALSE(fs::is_symlink(out_ / "top/link"));
  }
}

TEST_F(UnzipTest, WhatAnArchiveUnpacksToIsBounded) {
  struct Case {
    std::string name;
    std::vector<ZipFixtureEntry> entries;
    std::string reason;
  };
  // Both bounds are inclusive: 600 + 400 is exactly 1000 and passes. In the last row each entry is
  // within 600, but 600 + 300 + 200 makes 1100 and breaks the total.
  const os::UnzipLimits limits{.max_total = 1000, .max_entry = 600};
  const Case cases[] = {
      {"within both", {{"a", std::string(600, 'a')}, {"b", std::string(400, 'b')}}, ""},
      {"one entry too large",
       {{"top/big", std::string(601, 'a')}},
       "top/big: the entry unpacks to more than 600 bytes"},
      {"the whole too large",
       {{"a", std::string(600, 'a')}, {"b", std::string(300, 'b')}, {"c", std::string(200, 'c')}},
       "the archive unpacks to more than 1000 bytes"},
  };
  for (const Case& c : cases) {
    // Rows reuse entry names such as "a", so the folder is emptied to keep one row's files away
    // from the next.
    fs::remove_all(out_);
    fs::create_directory(out_);
    auto result = os::unzip_into(archive(c.entries), out_, limits);
    // An empty reason stands for success, so one comparison serves rows of both kinds.
    EXPECT_EQ(result ? "" : result.error().reason, c.reason) << c.name;
    if (!result) {
      EXPECT_EQ(result.error().stage, os::UnzipStage::Extract) << c.name;
    }
  }
}

TEST_F(UnzipTest, OpenAndReadFailuresAreTold) {
  auto missing = os::unzip_into(folder_ / "missing.zip", out_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().stage, os::UnzipStage::Open);

  // This file exists and can be opened, so the failure belongs to the Read stage and not to Open.
  auto not_zip = os::unzip_into(folder_.write("not.zip", "this is no archive"), out_);
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error().stage, os::UnzipStage::Read);
}

}  // namespace
