#include "src/app_icon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "src/resources.h"
#include "tarn-image/png/png.h"
#include "tarn/window/app_icon.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

TEST(SetAppIcon, TheStoredIconFillsBothSizes) {
  ASSERT_TRUE(set_app_icon(app_icon_png()).has_value());
  auto icon = tarn::app_icon_images();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->small_rgba.size(), std::size_t{32} * 32 * 4);
  EXPECT_EQ(icon->large_rgba.size(), std::size_t{256} * 256 * 4);
  // The rounded square leaves its corners clear and its middle opaque.
  EXPECT_EQ(icon->small_rgba[3], 0);
  EXPECT_EQ(icon->small_rgba[(16 * 32 + 16) * 4 + 3], 255);
}

// Any picture size serves: both icons are cut from the full image.
TEST(SetAppIcon, APictureOfAnotherSizeIsResampled) {
  tarn::RgbaImage image{.width = 3,
                        .height = 5,
                        .premultiplied = false,
                        .pixels = std::vector<uint8_t>(3 * 5 * 4, 200)};
  auto png = tarn::write_png(image);
  ASSERT_TRUE(png.has_value());
  ASSERT_TRUE(set_app_icon(*png).has_value());
  auto icon = tarn::app_icon_images();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->large_rgba.size(), std::size_t{256} * 256 * 4);
  EXPECT_EQ(icon->large_rgba[1000], 200);
}

TEST(SetAppIcon, BrokenBytesAreRefusedAndKeepTheSlot) {
  ASSERT_TRUE(set_app_icon(app_icon_png()).has_value());
  const auto before = tarn::app_icon_images();
  const std::vector<std::vector<uint8_t>> broken = {
      {},
      {0x89, 'P', 'N', 'G'},
      std::vector<uint8_t>(app_icon_png().begin(), app_icon_png().begin() + 100)};
  for (const auto& bytes : broken) {
    auto result = set_app_icon(bytes);
    ASSERT_FALSE(result.has_value()) << bytes.size();
    EXPECT_TRUE(result.error().starts_with("set_app_icon: ")) << result.error();
  }
  EXPECT_EQ(tarn::app_icon_images()->small_rgba, before->small_rgba);
}

// The window host asks for the icon while another thread still makes it:
// it waits for that icon, and a failed one leaves what the slot held.
TEST(SetAppIcon, AnExpectedIconIsWaitedForAndAFailedOneKeepsTheSlot) {
  ASSERT_TRUE(set_app_icon(app_icon_png()).has_value());
  const auto before = tarn::app_icon_images();
  tarn::expect_app_icon();
  std::thread failing([] { tarn::give_up_app_icon(); });
  EXPECT_EQ(tarn::app_icon_images()->small_rgba, before->small_rgba);
  failing.join();

  const tarn::RgbaImage grey{.width = 4,
                             .height = 4,
                             .premultiplied = false,
                             .pixels = std::vector<uint8_t>(4 * 4 * 4, 90)};
  const auto png = tarn::write_png(grey);
  ASSERT_TRUE(png.has_value());
  tarn::expect_app_icon();
  std::thread making([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(set_app_icon(*png).has_value());
  });
  const auto after = tarn::app_icon_images();
  making.join();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->small_rgba[0], 90);
}

// The desktop entries name the icon by its theme name: the file lands in
// the user's hicolor theme, the program's own bytes.
TEST(AppIconFile, LandsInTheUsersHicolorTheme) {
  testing::TempFolder home;
  testing::ScopedEnv data{"XDG_DATA_HOME", (home / "data").string()};
  auto file = install_app_icon_file();
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(*file, home / "data/icons/hicolor/256x256/apps/morvex.png");
  std::ifstream in(*file, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::span<const uint8_t> want = app_icon_png();
  EXPECT_EQ(bytes, std::vector<uint8_t>(want.begin(), want.end()));
}

}  // namespace
}  // namespace morvex
