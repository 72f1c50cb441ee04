#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "src/portraits.h"
#include "tarn/el/el.h"
#include "tarn/testing/render_scene.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

// A champion's portrait from the cache folder through the portraits' own
// image cache, drawn as a round 52-point badge.
TEST(PortraitPicture, A52PointPortraitThroughTheLookup) {
  const testing::TempFolder home;
  const fs::path folder = home / "portraits";
  fs::create_directories(folder);
  std::ofstream(folder / "catalog.json") << R"({"version":"14.2.1","ids":{"Ahri":"Ahri"}})";
  fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "src/tests/images/portrait.png", folder / "Ahri.png");
  auto slot = std::make_shared<CatalogSlot>();
  slot->catalog = read_catalog(folder);
  Portraits portraits(
      folder, std::nullopt, [] {}, slot);

  EXPECT_FALSE(portraits.lookup("Nobody", 52.0f, 1.0f)) << "not in the catalog: initials";
  const std::optional<tarn::CachedImage> portrait = portraits.lookup(" Ahri ", 52.0f, 1.0f);
  ASSERT_TRUE(portrait);
  const tarn::El tree =
      tarn::kit_root(tarn::El{}.key("content").child(tarn::El{}
                                                         .key("portrait")
                                                         .absolute_at(6, 6)
                                                         .width(tarn::Dimension::points(52))
                                                         .height(tarn::Dimension::points(52))
                                                         .radius(26)
                                                         .image(portrait->image)),
                     {});
  const tarn::RgbaImage image = tarn::testing::render_scene(tree, {64, 64, 1.0f, 1});
  EXPECT_FALSE(portrait->entry->error());
  EXPECT_EQ(portrait->image.pixel_size(), (std::pair<uint32_t, uint32_t>{120, 120}));
  tarn::testing::expect_matches_reference(image, "portrait-52", 2, 0);
}

}  // namespace
}  // namespace morvex
