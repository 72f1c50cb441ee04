/*
 * Seeds a temporary cache folder with a catalog and one picture, then checks how a name turns into
 * a drawn portrait. The first test looks the picture up and compares its rendering with a
 * reference, and the second builds the badge from an app state and inspects its child element.
 * Both share the helper that writes the folder and the one that reads its catalog into a handle,
 * so the folder has to be filled before the handle is made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "morvex_paths.h"
#include "src/palette.h"
#include "src/portraits.h"
#include "src/screens/state_badges.h"
#include "src/tests/app_fixture.h"
#include "tarn/el/el.h"
#include "tarn/testing/render_scene.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;

// A cache folder whose catalog knows Ahri and Jinx, with Ahri's picture only.
fs::path seeded_portraits(const fs::path& home) {
  const fs::path folder = home / "portraits";
  fs::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // catalog is read. Jinx gets an id here but no file.
  std::ofstream(folder / "catalog.json")
      << R"({"version":"14.2.1","ids":{"Ahri":"Ahri","Jinx":"Jinx"}})";
  fs::copy_file(fs::path(MORVEX_SOURCE_DIR) / "src/tests/images/portrait.png", folder / "Ahri.png");
  return folder;
}

// The catalog goes into the slot up front and no sender is passed, so a lookup can only answer
// from what the folder already holds.
std::unique_ptr<Portraits> portraits_of(const fs::path& folder) {
  auto slot = std::make_shared<CatalogSlot>();
  slot->catalog = read_catalog(folder);
  return std::make_unique<Portraits>(
      folder, std::nullopt, [] {}, slot);
}

// A champion's portrait from the cache folder through the portraits' own
// image cache, drawn as a round 52-point badge.
TEST(PortraitPicture, A52PointPortraitThroughTheLookup) {
  const testing::TempFolder home;
  const std::unique_ptr<Portraits> portraits = portraits_of(seeded_portraits(home.path()));
  EXPECT_FALSE(portraits->lookup("Nobody", 52.0f, 1.0f)) << "not in the catalog: initials";
  const std::optional<tarn::CachedImage> portrait = portraits->lookup(" Ahri ", 52.0f, 1.0f);
  ASSERT_TRUE(portrait);
  // An offset of 6 on each side of 52 points fills the 64-point scene, and a radius of 26, half
  // the side, makes the square a circle.
  const tarn::El tree =
      tarn::kit_root(tarn::El{}.key("content").child(tarn::El{}
                                                         .key("portrait")
                                                         .absolute_at(6, 6)
                                                         .width(tarn::Dimension::points(52))
                                                         .height(tarn::Dimension::points(52))
                                                         .radius(26)
                                                         .image(portrait->image)),
                     {});
  const tarn::RgbaImage image =
      tarn::testing::render_scene(tree, {64, 64, 1.0f, tarn::testing::SceneTheme::Dark});
  EXPECT_FALSE(portrait->entry->error());
  EXPECT_EQ(portrait->image.pixel_size(), (std::pair<uint32_t, uint32_t>{52, 52}))
      << "the 120-pixel file decodes at the badge's size";
  tarn::testing::expect_matches_reference(image, "portrait-52", 2, 0);
}

using PortraitBadgeTest = app_testing::AppTest;

// The badge shows the portrait where the cache has one on disk, at the
// badge's corner radius, and initials otherwise.
TEST_F(PortraitBadgeTest, ThePortraitWhereOneIsOnDiskElseInitials) {
  const fs::path folder = seeded_portraits(home.path());
  const AppPalette palette = AppPalette::make(1);
  struct Case {
    std::optional<std::string> champion;
    bool cache;
    std::string_view child;
  };
  // Initials have three causes here: a known name without a file, a state without portraits, and
  // no name at all.
  const Case cases[] = {{"Ahri", true, "portrait-image"},
                        {"Jinx", true, "initials"},
                        {"Ahri", false, "initials"},
                        {std::nullopt, true, "initials"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.champion.value_or("no name"));
    // Made anew for each case, so portraits set for one case don't reach the next.
    AppState state = offline();
    if (c.cache) state.portraits = portraits_of(folder);
    const tarn::El badge = portrait_badge(state, palette, c.champion, 52.0f);
    ASSERT_EQ(badge.children_list.size(), 1u);
    const tarn::El& child = badge.children_list[0];
    EXPECT_EQ(child.key_text, c.child);
    if (c.child != "portrait-image") continue;
    EXPECT_EQ(child.corner_radius, 0.14f * 52.0f);
    ASSERT_TRUE(child.visual && (*child.visual)->image);
    // The image's label is the path it was loaded from, which shows that the badge took Ahri's
    // file.
    EXPECT_EQ(*(*child.visual)->image->label(), (folder / "Ahri.png").string());
  }
}

}  // namespace
}  // namespace morvex
