/*
 * Checks the helpers that prepare data for the lists: splitting text, taking initials, filtering
 * rows, tracks and sources, listing clip files and building demo rows. Most work on values built
 * in the test; the clip listing reads real files written under the fixture's home folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "src/app/demo/demo.h"
#include "src/app/lists.h"
#include "src/tests/app_fixture.h"

namespace morvex {
namespace {

using app_testing::AppTest;
namespace fs = std::filesystem;

class ListsTest : public AppTest {};

TEST_F(ListsTest, SplitTrimmed) {
  struct Case {
    std::string_view text;
    std::vector<std::string> pieces;
  };
  // Empty pieces are kept, so there is one piece more than there are commas: " a, b,,c," has four
  // commas and gives five pieces, and empty text gives one empty piece.
  const Case cases[] = {
      {" a, b,,c,", {"a", "b", "", "c", ""}},
      {"a, ,b", {"a", "", "b"}},
      {"", {""}},
      {"solo", {"solo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(collect_split_trimmed(c.text, ','), c.pieces);
  }
}

TEST_F(ListsTest, Initials) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::string initials;
  };
  // A word ends at a space, an underscore or a hyphen, and the count is an upper limit: "a b c"
  // with 2 stops at "ab". Letters keep their case and are counted as characters, not bytes; each
  // Greek initial takes two bytes in UTF-8.
  const Case cases[] = {
      {"Faker", 2, "F"},  {"--", 2, ""},           {"Jungle Diff", 2, "JD"},
      {"a b c", 2, "ab"}, {"Ελένη Άννα", 2, "ΕΆ"}, {"x_y-z", 5, "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(collect_chars(c.text, c.count), c.initials);
  }
}

TEST_F(ListsTest, FiltersKeepOrder) {
  AppState state = offline();
  std::vector<HistoryEntry> rows(3);
  rows[0].summary.queue_kind = QueueKind::Aram;
  rows[1].summary.queue_kind = QueueKind::RankedSolo;
  rows[2].summary.queue_kind = QueueKind::Aram;
  // The filter returns pointers into rows, compared here by address, so rows must not be resized
  // while they are in use. With no filter set, every row passes.
  EXPECT_EQ(filter_history_by_queue(rows, state),
            (std::vector<const HistoryEntry*>{&rows[0], &rows[1], &rows[2]}));
  state.history_filter = static_cast<std::uint8_t>(QueueKind::Aram);
  EXPECT_EQ(filter_history_by_queue(rows, state),
            (std::vector<const HistoryEntry*>{&rows[0], &rows[2]}));

  std::vector<ReviewTrack> tracks = {
      {nullptr, 0, true, "a"}, {nullptr, 1, false, "b"}, {nullptr, 2, true, "c"}};
  EXPECT_EQ(selected_track_numbers(tracks), (std::vector<std::uint32_t>{0, 2}));

  std::vector<AudioSource> sources = {{"a", "A", AudioSourceType::application, "A.exe", true, {}},
                                      {"m", "M", AudioSourceType::device_input, "mic", true, {}},
                                      {"b", "B", AudioSourceType::application, "B.exe", true, {}}};
  EXPECT_EQ(source_exe_names(sources), (std::vector<std::string>{"A.exe", "B.exe"}));
}

TEST_F(ListsTest, ListClips) {
  EXPECT_TRUE(list_clips().empty());
  fs::path clips = home / "data/recordings/clips";
  // One time for all files, so b and c, both five hours old, tie exactly; reading the clock for
  // each file would break the tie. The text file is the newest but is not listed, and a, one hour
  // old, comes first.
  auto now = fs::file_time_type::clock::now();
  for (auto [name, age] : {std::pair{"b.mp4", 5}, {"a.mp4", 1}, {"c.mp4", 5}, {"d.txt", 0}}) {
    fs::path file = home.write(std::string("data/recordings/clips/") + name, "v");
    fs::last_write_time(file, now - std::chrono::hours(age));
  }
  std::vector<std::string> names;
  for (const ClipEntry& clip : list_clips())
    names.push_back(clip.name);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "a");
  // b and c share their time: the listing's order stays.
  std::vector<std::string> listed;
  // The order of a directory_iterator is unspecified, so the expected order of b and c is read
  // from the folder.
  for (const auto& entry : fs::directory_iterator(clips))
    if (entry.path().extension() == ".mp4" && entry.path().stem() != "a")
      listed.push_back(entry.path().stem().string());
  EXPECT_EQ(std::vector(names.begin() + 1, names.end()), listed);
}

TEST_F(ListsTest, DemoRows) {
  std::vector<Timeline> lead = {demo_timelines()[1]};
  std::vector<HistoryEntry> rows = demo_history_rows(lead, 0, 2, {});
  std::vector<std::string> ids;
  for (const HistoryEntry& row : rows)
    ids.push_back(row.recording_id);
  // The lead row comes first, then two rounds of demo-1 and demo-2: 1 + 2 * 2 = 5 rows.
  EXPECT_EQ(ids, (std::vector<std::string>{"demo-2", "demo-1", "demo-2", "demo-1", "demo-2"}));
  std::vector<ClipEntry> clips = demo_clip_entries({}, 1, 2, {});
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].name, "page-1-clip");
  EXPECT_EQ(clips[1].size, 8'400'000u);
  EXPECT_EQ(clips[2].name, "drake-1");
}

}  // namespace
}  // namespace morvex
