/*
 * Builds the clips grid and its delete dialog from an AppState and works them through their
 * element keys. Each view is a tree made from the state at that moment: pressing an element
 * changes the state, and a new tree has to be built to see the effect. Keys carry the position of
 * a clip in state.clips, while sharing and deleting go by its name. The deletion tests use real
 * files in the test's home, and the others mostly use entries with no path, which the application
 * treats as demo clips.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "src/clips.h"
#include "src/palette.h"
#include "src/screens/clips_actions.h"
#include "src/screens/clips_view.h"
#include "src/tests/app_driver.h"
#include "src/tests/app_fixture.h"
#include "src/tests/press.h"
#include "tarn-image/image_cache.h"

namespace morvex::app_testing {
namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::string>;
using tarn::El;

// Path, times and metadata stay unset, so the result counts as a demo clip and its time reads
// "earlier".
ClipEntry clip(std::string name, std::uint64_t size = 0) {
  ClipEntry c;
  c.name = std::move(name);
  c.size = size;
  return c;
}

HistoryEntry game(std::string id, std::string champion) {
  HistoryEntry r;
  r.recording_id = std::move(id);
  r.summary.champion = std::move(champion);
  r.summary.queue_label = "ARAM";
  return r;
}

class ClipsViewTest : public AppTest {
 protected:
  AppState state = offline();
  AppPalette palette = AppPalette::make(1);

  // Drops the overlays, so tests that need a menu or a dialog call clips_view themselves.
  El view() {
    std::vector<El> overlays;
    return clips_view(state, palette, overlays);
  }
};

TEST_F(ClipsViewTest, RowsOfThreeWithFillers) {
  struct Case {
    std::size_t clips;
    std::vector<Keys> rows;
  };
  // Fillers bring the last row up to three cells. Their keys give row and column: with 4 clips,
  // the second row holds clip-3 and then filler-1-1 and filler-1-2.
  const Case cases[] = {
      {1, {{"clip-0", "filler-0-1", "filler-0-2"}}},
      {3, {{"clip-0", "clip-1", "clip-2"}}},
      {4, {{"clip-0", "clip-1", "clip-2"}, {"clip-3", "filler-1-1", "filler-1-2"}}},
  };
  for (const Case& c : cases) {
    state.clips.clear();
    for (std::size_t i = 0; i < c.clips; ++i)
      state.clips.push_back(clip("c" + std::to_string(i), 1'000'000));
    El root = view();
    const El* grid = find_key(root, "clips-grid");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->children_list.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(grid->children_list[r].key_text, "clips-row-" + std::to_string(r));
      EXPECT_EQ(child_keys(grid->children_list[r]), c.rows[r]);
    }
  }
  state.clips.clear();
  El root = view();
  EXPECT_EQ((*find_key(root, "count")->text)->text, "No clips");
  EXPECT_NE(find_key(root, "empty"), nullptr);
  EXPECT_NE(find_key(*find_key(root, "clips-scroller"), "empty"), nullptr)
      << "the empty state lies inside the scroller";
}

TEST(ClipsList, TheCountLineAddsTheSizes) {
  EXPECT_EQ(clips_count_text({}), "No clips");
  // Sizes divide by 1024: 4,500,000 / 1,048,576 is 4.29, shown as 4.3 MB. In the next line, 20,000
  // / 1024 is 19.5, shown as 20 kB.
  EXPECT_EQ(clips_count_text({clip("a", 4'500'000)}), "1 clip · 4.3 MB");
  EXPECT_EQ(clips_count_text({clip("a", 10'000), clip("b", 10'000)}), "2 clips · 20 kB");
}

// A clip finds its game by the id its metadata names, else by the names an
// export gives it; a short or empty id is no prefix match.
TEST(ClipsList, AClipFindsItsGameByExactNames) {
  const std::vector<HistoryEntry> history = {game("abc", "Ahri"), game("ab", "Garen"),
                                             game("", "Nobody"), game("x y", "Lux")};
  struct Case {
    std::string name;
    std::optional<std::string> recording_id;
    std::optional<std::string> champion;
  };
  // The id in the metadata beats the name, so "ab-clip" with id "abc" belongs to Ahri. By name,
  // the whole id must be followed by nothing, by "-clip" with an optional number, or by
  // "-highlight-" and a number; "abcd-clip" and "ab-clipper" therefore match nothing. The id "x y"
  // is found as "x_y", the form it takes in a file name.
  const Case cases[] = {
      {"anything", "ab", "Garen"},
      {"ab-clip", "abc", "Ahri"},
      {"anything", "", std::nullopt},
      {"anything", "gone", std::nullopt},
      {"abc-clip", std::nullopt, "Ahri"},
      {"abc", std::nullopt, "Ahri"},
      {"ab-clip", std::nullopt, "Garen"},
      {"ab-clip-2", std::nullopt, "Garen"},
      {"ab-highlight-12", std::nullopt, "Garen"},
      {"abc-highlight-", std::nullopt, std::nullopt},
      {"abcd-clip", std::nullopt, std::nullopt},
      {"ab-clipper", std::nullopt, std::nullopt},
      {"pentakill", std::nullopt, std::nullopt},
      {"x_y-clip", std::nullopt, "Lux"},
      {"-clip", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipEntry entry = clip(c.name);
    entry.recording_id = c.recording_id;
    const HistoryEntry* found = clip_game(entry, history);
    EXPECT_EQ(found ? found->summary.champion : std::nullopt, c.champion);
  }
}

TEST_F(ClipsViewTest, TheFooterNamesTheGameOrTheClip) {
  state.history = {game("demo-1", "Ahri")};
  state.clips = {clip("demo-1-clip", 1'000'000), clip("pentakill", 20'000)};
  El root = view();
  const El* first = find_key(root, "clip-0");
  const El* second = find_key(root, "clip-1");
  // With a game, the card shows champion and queue; without one, the clip's name and size take
  // their places. The accessible label names the clip itself even when the title shows the
  // champion.
  EXPECT_EQ((*find_key(*first, "title")->text)->text, "Ahri");
  EXPECT_EQ((*find_key(*first, "game")->text)->text, "ARAM · earlier");
  EXPECT_EQ((*find_key(*second, "title")->text)->text, "pentakill");
  EXPECT_EQ((*find_key(*second, "game")->text)->text, "20 kB · earlier");
  EXPECT_EQ((*first->semantics)->label, "Clip demo-1-clip");
}

// The thumbnail goes over the black stage through the application's image
// cache; without a thumbnail, or before the cache exists, the stage stays
// black.
TEST_F(ClipsViewTest, TheStageShowsTheThumbnailThroughTheImageCache) {
  struct Case {
    bool thumbnail;
    bool cache;
    bool shown;
  };
  for (Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    SCOPED_TRACE(fmt::format("thumbnail {}, cache {}", c.thumbnail, c.cache));
    state.image_cache = c.cache ? std::make_shared<tarn::ImageCache>([] {}) : nullptr;
    ClipEntry entry = clip("demo");
    // No such file is written. The element has to appear as soon as there is a path and a cache,
    // before anything is decoded, and the image's label is that path.
    if (c.thumbnail) entry.thumbnail = home / "thumbs/demo.jpg";
    state.clips = {entry};
    El root = view();
    const El* stage = find_key(root, "stage");
    ASSERT_NE(stage, nullptr);
    const El* thumb = find_key(*stage, "thumb");
    ASSERT_EQ(thumb != nullptr, c.shown);
    if (thumb == nullptr) continue;
    EXPECT_TRUE((*thumb->semantics)->decorative);
    ASSERT_TRUE(thumb->visual && (*thumb->visual)->image);
    EXPECT_EQ(*(*thumb->visual)->image->label(), (home / "thumbs/demo.jpg").string());
  }
}

TEST_F(ClipsViewTest, SharingADemoClipSaysItHasNoFile) {
  state.clips = {clip("demo")};
  El root = view();
  press(*find_key(root, "share-0"), state);
  EXPECT_EQ(state.notice, (Notice{"This demo clip has no file to share", true}));
  state.notice.reset();
  // A name that is not in the list is ignored without a notice, unlike a listed clip that has no
  // file.
  share_clip(state, "nothing by that name");
  EXPECT_FALSE(state.notice);
}

// Clips in the private world's clips folder: the video, its metadata and
// its thumbnail.
class ClipDeleteTest : public AppTest {
 protected:
  AppState state = offline();

  // Writes the three files that belong to one clip but leaves it to the test to put the entry in
  // the list.
  ClipEntry on_disk(std::string name) {
    ClipEntry c = clip(name, 5);
    c.path = home.write("data/recordings/clips/" + name + ".mp4", "video");
    home.write("data/recordings/clips/" + name + ".json", R"({"recording_id":"g"})");
    home.write("data/recordings/clips/thumbs/" + name + ".jpg", "jpeg");
    return c;
  }
  fs::path file(std::string_view name) { return home / "data/recordings/clips" / name; }

  // The row menu's Delete, then the dialog's Delete.
  void confirm(std::string name) {
    auto row =
        std::ranges::find_if(state.clips, [&](const ClipEntry& c) { return c.name == name; });
    if (row != state.clips.end()) {
      std::string menu = "clips-menu-" + std::to_string(row - state.clips.begin());
      std::vector<El> list;
      El root = clips_view(state, AppPalette::make(1), list);
      press(*find_key(root, menu), state);
      // The menu is drawn from the state the press has just changed, so only a second build
      // contains its items. They arrive in the overlays, not in the root.
      list.clear();
      root = clips_view(state, AppPalette::make(1), list);
      // Points into list, which must not be cleared or refilled until the item has been pressed.
      const El* item = nullptr;
      for (const El& o : list)
        if (!item) item = find_key(o, menu + "-item0");
      ASSERT_NE(item, nullptr) << "the open menu's Delete";
      press(*item, state);
      EXPECT_FALSE(state.clips_menu);
    }
    // Set directly, so the dialog can also be confirmed for a name that is no longer listed.
    state.pending_clip_delete = std::move(name);
    std::vector<El> overlays;
    clips_delete_dialog(state, AppPalette::make(1), overlays);
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0].key_text, "delete-scrim");
    EXPECT_EQ(overlays[1].key_text, "delete-layer");
    press(*find_key(overlays[1], "delete-yes"), state);
    EXPECT_FALSE(state.pending_clip_delete);
  }
};

TEST_F(ClipDeleteTest, DeleteRemovesTheClipsFilesAndItsCard) {
  // The second clip shows that deletion takes one clip's files and card and leaves its neighbour
  // alone.
  state.clips = {on_disk("a"), on_disk("b")};
  confirm("a");
  EXPECT_FALSE(fs::exists(file("a.mp4")));
  EXPECT_FALSE(fs::exists(file("a.json")));
  EXPECT_FALSE(fs::exists(file("thumbs/a.jpg")));
  EXPECT_TRUE(fs::exists(file("b.mp4")));
  ASSERT_EQ(state.clips.size(), 1u);
  EXPECT_EQ(state.clips[0].name, "b");
  EXPECT_EQ(state.notice, (Notice{"Clip deleted", false}));
}

TEST_F(ClipDeleteTest, NoAndDismissLeaveTheClip) {
  state.clips = {on_disk("a")};
  state.pending_clip_delete = "a";
  std::vector<El> overlays;
  clips_delete_dialog(state, AppPalette::make(1), overlays);
  press(*find_key(overlays[1], "delete-no"), state);
  EXPECT_FALSE(state.pending_clip_delete);
  // Asked again by hand, since No has just cleared it. Dismissing the dialog must clear it too,
  // without deleting anything.
  state.pending_clip_delete = "a";
  dismiss(*find_key(overlays[1], "clip-delete-dialog"), state);
  EXPECT_FALSE(state.pending_clip_delete);
  EXPECT_TRUE(fs::exists(file("a.mp4")));
  EXPECT_EQ(state.clips.size(), 1u);
}

// The video goes first: one that stays keeps its card at its place and
// the metadata that ties it to its game.
TEST_F(ClipDeleteTest, AVideoThatStaysKeepsItsCardPlaceAndMetadata) {
  // The video is replaced by a folder of the same name with a file inside. A plain remove fails on
  // a folder that is not empty, which gives a deletion error without relying on permissions.
  ClipEntry stuck = on_disk("stuck");
  fs::remove(stuck.path);
  home.write("data/recordings/clips/stuck.mp4/inside", "x");
  // The stuck clip stands in the middle, so a card that was taken out and appended again would
  // show up at the wrong index.
  state.clips = {on_disk("a"), stuck, on_disk("b")};
  confirm("stuck");
  ASSERT_TRUE(state.notice);
  EXPECT_TRUE(state.notice->is_error);
  EXPECT_TRUE(state.notice->text.starts_with("Could not delete the clip: ")) << state.notice->text;
  ASSERT_EQ(state.clips.size(), 3u);
  EXPECT_EQ(state.clips[1].name, "stuck");
  EXPECT_TRUE(fs::exists(file("stuck.json")));
  EXPECT_TRUE(fs::exists(file("thumbs/stuck.jpg")));
}

TEST_F(ClipDeleteTest, ADemoClipLeavesTheList) {
  state.clips = {clip("demo")};
  confirm("demo");
  EXPECT_TRUE(state.clips.empty());
  EXPECT_EQ(state.notice, (Notice{"Clip deleted", false}));
  // The clip is no longer listed, so this goes straight to the dialog, which still has to open and
  // close normally.
  confirm("demo");
  EXPECT_EQ(state.notice, (Notice{"Clip deleted", false})) << "a clip gone already changes nothing";
}

}  // namespace
}  // namespace morvex::app_testing
