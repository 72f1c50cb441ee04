/*
 * Feeds the clips grid thirty thumbnails with huge claimed dimensions and checks what the image
 * cache keeps of them. The files are written first, then clips_view builds the cards with live
 * images tied to the cache in the state. Those images get their pixels later, so the test polls
 * them until all have a size or the time runs out. Only then are the decoded sizes and the bytes
 * held compared with their limits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "src/clips.h"
#include "src/palette.h"
#include "src/screens/clips_view.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "tarn-image/image_cache.h"
#include "testing/hostile_images.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;

void write_hostile_thumbnail(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Cards without a thumbnail image are skipped, so the result can be shorter than count. The caller
// has to check its size before it relies on it.
std::vector<tarn::LiveImage> thumbnails_of(const tarn::El& root, std::size_t count) {
  std::vector<tarn::LiveImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    const tarn::El* card = find_key(root, fmt::format("clip-{}", i));
    const tarn::El* thumb = card ? find_key(*card, "thumb") : nullptr;
    if (thumb && thumb->visual && (*thumb->visual)->image)
      images.push_back(*(*thumb->visual)->image);
  }
  return images;
}

// Thirty clips whose thumbnails are 8192 × 8192 PNGs and JPEGs that claim
// 8192 × 8192 in a kilobyte: each decodes at the card's drawn width, and
// the cache holds a few megabytes, not gigabytes.
class ClipsHostileThumbnails : public AppTest {};

TEST_F(ClipsHostileThumbnails, DecodeAtTheirDrawnSizeWithinTheCacheBudget) {
  const std::vector<uint8_t> png = ::testing::huge_png(8192, false);
  const std::vector<uint8_t> jpeg = ::testing::jpeg_claiming_8192();
  AppState state = offline();
  state.image_cache = std::make_shared<tarn::ImageCache>([] {});
  for (int i = 0; i < 30; ++i) {
    ClipEntry clip;
    clip.name = fmt::format("hostile-{}", i);
    clip.thumbnail = home / "thumbs" / (clip.name + ".jpg");
    // Even entries get PNG bytes under a .jpg name, so the format has to be told from the content
    // and not from the extension.
    write_hostile_thumbnail(*clip.thumbnail, i % 2 == 0 ? png : jpeg);
    state.clips.push_back(std::move(clip));
  }
  const AppPalette palette = AppPalette::make(1);
  std::vector<tarn::El> overlays;
  const tarn::El root = clips_view(state, palette, overlays);
  const std::vector<tarn::LiveImage> thumbs = thumbnails_of(root, 30);
  ASSERT_EQ(thumbs.size(), 30u);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(200);
  // An image reports a width of 0 until its pixels have arrived.
  const auto all_shown = [&] {
    return std::ranges::all_of(thumbs,
                               [](const tarn::LiveImage& t) { return t.pixel_size().first > 0; });
  };
  while (!all_shown() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(all_shown());
  for (const tarn::LiveImage& thumb : thumbs)
    EXPECT_EQ(thumb.pixel_size(), (std::pair<uint32_t, uint32_t>{360, 360})) << *thumb.label();
  // 30 chains of 360 × 360 with their mips.
  const uint64_t held = state.image_cache->held_bytes();
  // One image takes 360 × 360 × 4 = 518,400 bytes, and its mips add a third, making 691,200.
  // Thirty of them are 20,736,000 bytes, and each may use another 4096 on top.
  EXPECT_LE(held, 30 * 360 * 360 * 4 * 4 / 3 + 30 * 4096);
  EXPECT_LE(held, tarn::kImageCacheBudget);
}

}  // namespace
}  // namespace morvex::app_testing
