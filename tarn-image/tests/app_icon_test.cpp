/*
 * Runs extract_app_icon against a temporary data folder that the XDG variables point to. SetUp
 * builds the whole tree before each test: a program, a link to it, two desktop entries and icons
 * of different sides. The side of the returned icon tells which file was picked.
 */
#include "tarn-image/app_icon.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "tarn-image/png/png.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Returns void because ASSERT_TRUE needs it; a failed write ends only this helper, not the test
// that called it.
void write_icon(const fs::path& file, uint32_t side) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(write_png_file(
      RgbaImage{side, side, false, std::vector<uint8_t>(std::size_t{side} * side * 4, 200)}, file));
}

// A private data folder: a program, its desktop entry and a hicolor theme.
class AppIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = folder_.path() / "data";
    program_ = folder_.path() / "bin" / "tool";
    fs::create_directories(program_.parent_path());
    std::ofstream(program_) << "#!/bin/sh\n";
    fs::permissions(program_, fs::perms::owner_all);
    fs::create_symlink(program_, folder_.path() / "bin" / "tool-link");
    fs::create_directories(data_ / "applications");
    // Exec carries quotes and a %F field code, so the lookup has to see past both to match the
    // program's path.
    std::ofstream(data_ / "applications" / "tool.desktop")
        << "[Desktop Entry]\nName=Tool\nExec=\"" << program_.string() << "\" %F\nIcon=tool-icon\n";
    // Exec points elsewhere on purpose: only the entry's own file name can match "named". Its Icon
    // is an absolute path, which bypasses the theme.
    std::ofstream(data_ / "applications" / "named.desktop")
        << "[Desktop Entry]\nExec=elsewhere\nIcon=" << (folder_.path() / "own.png").string()
        << "\n";
    for (uint32_t side : {16u, 48u, 128u})
      write_icon(data_ / "icons" / "hicolor" / (std::to_string(side) + "x" + std::to_string(side)) /
                     "apps" / "tool-icon.png",
                 side);
    write_icon(folder_.path() / "own.png", 20);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    // With this variable unset, the XDG default is the system's folders, whose entries and icons
    // could then be found.
    setenv("XDG_DATA_DIRS", "/nonexistent", 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
  }

  ::testing::TempFolder folder_;
  fs::path data_, program_;
};

TEST_F(AppIconTest, TheEntryOfTheProgramGivesTheSmallestThemeSizeAtOrAboveTheRequest) {
  struct Case {
    fs::path file;
    uint32_t size, side;
  };
  // 32 takes the next size up, 48 an exact match, and 100 goes through the link. Nothing reaches
  // 500, so the largest icon, 128, is used. The absolute icon keeps its 20 pixels for a request of
  // 16.
  const Case cases[] = {{program_, 32, 48},
                        {program_, 48, 48},
                        {folder_.path() / "bin" / "tool-link", 100, 128},
                        {program_, 500, 128},
                        {folder_.path() / "named", 16, 20}};
  for (const Case& c : cases) {
    const auto icon = extract_app_icon(c.file, c.size);
    ASSERT_TRUE(icon) << c.file << ": " << icon.error();
    EXPECT_EQ(icon->width, c.side) << c.file << " at " << c.size;
  }
}

TEST_F(AppIconTest, FailuresNameThePath) {
  EXPECT_EQ(extract_app_icon(program_, 0).error(), "app icon size must be 1..=1024 pixels");
  EXPECT_EQ(extract_app_icon(program_, 1025).error(), "app icon size must be 1..=1024 pixels");
  const fs::path stranger = folder_.path() / "stranger";
  EXPECT_EQ(extract_app_icon(stranger, 32).error(), "no icon: " + stranger.string());
  // Opening the stream truncates the valid PNG from SetUp. The entry still resolves, so the
  // failure is now "unreadable" and names the requested path, not the icon's.
  std::ofstream(folder_.path() / "own.png") << "not a picture";
  EXPECT_EQ(extract_app_icon(folder_.path() / "named", 32).error(),
            "unreadable icon: " + (folder_.path() / "named").string());
}

}  // namespace
}  // namespace tarn
