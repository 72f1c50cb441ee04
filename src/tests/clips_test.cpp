/*
 * Checks the file side of clips: safe names, listing a folder, the metadata beside a video, and
 * where thumbnails lie and when they count as fresh. The fixture points the environment at a
 * temporary home, so functions that look up their own folders land inside it. Tests write files
 * there, set their times explicitly and read the result back through list(), which turns directory
 * entries into clips and sorts them. Each call of list() reads the folder anew, so a changed file
 * shows up in the next call.
 */
#include "src/clips.h"
#include "platform/os/read_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "testing/hostile_folder.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ClipsTest : public ::testing::Test {
 protected:
  // This member has to stay first: the two variables and the clips path below are built from its
  // path, and members are initialized in the order they are declared.
  testing::TempFolder home_;
  testing::ScopedEnv daemon_home_{"RECORD_DAEMON_HOME", home_.path().native()};
  testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", (home_ / "run").native()};
  fs::path clips_ = home_ / "data/recordings/clips";

  // The time is set after the stream has closed, because writing the file would set it to the
  // present again.
  fs::path write_clip(const std::string& name, fs::file_time_type modified) {
    fs::create_directories(clips_);
    fs::path path = clips_ / name;
    std::ofstream(path) << "video";
    fs::last_write_time(path, modified);
    return path;
  }

  // A stable sort keeps clips of equal time in the order the directory gave them, which the
  // listing test depends on.
  std::vector<ClipEntry> list() {
    std::vector<ClipEntry> clips;
    for (const auto& entry : fs::directory_iterator(clips_)) {
      if (auto clip = clip_entry_from_file(entry)) clips.push_back(*clip);
    }
    std::stable_sort(clips.begin(), clips.end(), sort_clips_newest_first);
    return clips;
  }
};

TEST(SafeFileName, KeepsLettersAndNumbersOfAnyScript) {
  struct Case {
    std::string_view in, out;
  };
  // Each character that is neither kept punctuation nor a letter or number becomes one underscore,
  // so "! " gives two and a four-byte emoji gives one. A name that is only "." or ".." is replaced
  // as well, since those mean folders; in "../x" the dots may stay once the slash is gone. A stray
  // invalid byte is replaced too.
  const Case cases[] = {
      {"Penta kill! 3/5", "Penta_kill__3_5"},
      {"été straße 日本 ٣", "été_straße_日本_٣"},
      {"a\\b:c d😀e", "a_b_c_d_e"},
      {"keep-these.and_these", "keep-these.and_these"},
      {"", ""},
      {"..", "__"},
      {".", "_"},
      {"../x", ".._x"},
      {"bad\xff", "bad_"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(safe_file_name(c.in), c.out) << c.in;
}

TEST(ClipStemFromTitle, ReplacesOnlyWhatNoFileNameMayHold) {
  struct Case {
    std::string_view in, out;
  };
  // Spaces and the final dot stay here; only the forbidden characters turn into dashes, one for
  // one. The third case ends in three control characters, the last of them two bytes long
  // (U+0085), and so yields three dashes.
  const Case cases[] = {
      {"Baron steal: who? me.", "Baron steal- who- me."},
      {"a\"*/<>\\|b", "a-------b"},
      {std::string_view("tab\there\x01\x7f\xc2\x85!", 13), "tab-here---!"},
      {"日本 é", "日本 é"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clip_stem_from_title(c.in), c.out) << c.in;
}

TEST_F(ClipsTest, ListsOnlyMp4FilesNewestFirstInListingOrderOtherwise) {
  auto ten = fs::file_time_type::clock::now() - 2h;
  write_clip("clip.mp4", ten + 1h);
  // Left out because the extension is matched by case. The next name, ".mp4", is left out too: a
  // name that only starts with a dot has no extension.
  write_clip("Clip.MP4", ten);
  write_clip(".mp4", ten);
  write_clip("notes.txt", ten);
  write_clip("clip.json", ten);
  fs::create_directories(clips_ / "thumbs");
  write_clip("a.mp4", ten);
  write_clip("b.mp4", ten);

  // "a" and "b" share a time, and the order in which a directory is read is unspecified, so the
  // expected order is taken from the directory itself.
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(clips_)) {
    if (entry.path().filename() == "a.mp4" || entry.path().filename() == "b.mp4") {
      listed.push_back(entry.path().stem());
    }
  }
  std::vector<std::string> names;
  for (const ClipEntry& clip : list())
    names.push_back(clip.name);
  EXPECT_EQ(names, (std::vector<std::string>{"clip", listed[0], listed[1]}));
}

TEST(SortClips, ClipsWithoutATimeGoLast) {
  ClipEntry timed;
  timed.modified = fs::file_time_type::clock::now();
  ClipEntry untimed;
  EXPECT_TRUE(sort_clips_newest_first(timed, untimed));
  EXPECT_FALSE(sort_clips_newest_first(untimed, timed));
  // Equal clips must compare false both ways, as std::stable_sort needs a strict ordering.
  EXPECT_FALSE(sort_clips_newest_first(untimed, untimed));
  EXPECT_FALSE(sort_clips_newest_first(timed, timed));
}

TEST_F(ClipsTest, EntryCarriesSizeTimeAndRecordingId) {
  auto when = fs::file_time_type::clock::now() - 1h;
  fs::path video = write_clip("Baron.mp4", when);
  // The quotes in the id show that it is escaped when written and restored when read.
  ASSERT_TRUE(write_clip_metadata(video, "rec-\"7\""));
  EXPECT_EQ(os::read_file(clips_ / "Baron.json").value_or(""), R"({"recording_id":"rec-\"7\""})");

  auto clip = list().at(0);
  EXPECT_EQ(clip.name, "Baron");
  EXPECT_EQ(clip.path, video);
  EXPECT_EQ(clip.size, 5u);
  EXPECT_EQ(clip.modified, when);
  EXPECT_EQ(clip.recording_id, "rec-\"7\"");
  EXPECT_FALSE(clip.thumbnail);
}

TEST_F(ClipsTest, MetadataIsReplacedWholeKeepingModeAndLinks) {
  fs::path video = write_clip("Baron.mp4", fs::file_time_type::clock::now());
  fs::path metadata = clips_ / "Baron.json";
  ASSERT_TRUE(write_clip_metadata(video, "old"));
  // Set explicitly so that the replacement has a mode to carry over, whatever the umask gives new
  // files.
  fs::permissions(metadata, fs::perms::owner_read | fs::perms::owner_write);
  // A second name of the old file still sees the old text: it was not
  // truncated and rewritten in place.
  fs::create_hard_link(metadata, home_ / "old-copy.json");
  ASSERT_TRUE(write_clip_metadata(video, "new"));
  EXPECT_EQ(os::read_file(metadata).value_or(""), R"({"recording_id":"new"})");
  EXPECT_EQ(os::read_file(home_ / "old-copy.json").value_or(""), R"({"recording_id":"old"})");
  EXPECT_EQ(fs::status(metadata).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::path kept = home_.write("kept/Baron.json", "{}");
  fs::remove(metadata);
  // When the metadata is a link, the file it points to gets the new text and the link itself stays
  // a link.
  fs::create_symlink(kept, metadata);
  ASSERT_TRUE(write_clip_metadata(video, "linked"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(metadata)));
  EXPECT_EQ(os::read_file(kept).value_or(""), R"({"recording_id":"linked"})");
  // The folder may hold nothing but the video and its metadata, so no temporary file is left
  // behind by the writes.
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(clips_))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<fs::path>{"Baron.json", "Baron.mp4"}));

  // A folder in the metadata's place is an error, and stays.
  fs::remove(metadata);
  fs::create_directory(metadata);
  EXPECT_FALSE(write_clip_metadata(video, "x"));
  EXPECT_TRUE(fs::is_directory(metadata));
}

TEST_F(ClipsTest, UnusableMetadataLeavesTheRecordingIdUnset) {
  write_clip("x.mp4", fs::file_time_type::clock::now());
  const std::string files[] = {R"({"recording_id":42})", "not json", "[]", R"({"other":"a"})", ""};
  for (const std::string& text : files) {
    std::ofstream(clips_ / "x.json") << text;
    EXPECT_FALSE(list().at(0).recording_id) << text;
  }
  // Nor does metadata that is no file, or a file too large for one.
  testing::HostileFolder hostile;
  fs::remove(clips_ / "x.json");
  // Opening a FIFO for reading normally waits until a writer comes, so reading this one like a
  // plain file could hang the whole listing.
  hostile.fifo(clips_ / "x.json");
  EXPECT_FALSE(list().at(0).recording_id);
  fs::remove(clips_ / "x.json");
  hostile.folder(clips_ / "x.json");
  EXPECT_FALSE(list().at(0).recording_id);
  fs::remove(clips_ / "x.json");
  // This is valid JSON with a string id, so its size of over 70,000 bytes is the only reason to
  // refuse it.
  std::ofstream(clips_ / "x.json") << R"({"recording_id":")" << std::string(70'000, 'a') << "\"}";
  EXPECT_FALSE(list().at(0).recording_id);
  EXPECT_FALSE(hostile.released_a_reader());
}

TEST_F(ClipsTest, ThumbnailsAreFreshWhenNotOlderThanTheClip) {
  auto when = fs::file_time_type::clock::now() - 1h;
  write_clip("x.mp4", when);
  ClipEntry clip = list().at(0);
  fs::path thumbnail = clip_thumbnail_path(clip);
  EXPECT_EQ(thumbnail, clips_ / "thumbs" / "x.jpg");
  // The path above says where a thumbnail belongs, whether or not one exists. This function
  // answers only for a file that is there.
  EXPECT_FALSE(fresh_thumbnail_path(clip));

  std::ofstream(thumbnail) << "jpg";
  // Equal times count as fresh; one second older than the clip does not. The listing applies the
  // same rule as the direct call.
  for (auto [offset, fresh] : {std::pair{-1s, false}, {0s, true}, {1s, true}}) {
    fs::last_write_time(thumbnail, when + offset);
    EXPECT_EQ(fresh_thumbnail_path(clip).has_value(), fresh) << offset.count();
    EXPECT_EQ(list().at(0).thumbnail.has_value(), fresh) << offset.count();
  }
}

TEST_F(ClipsTest, DemoClipsKeepTheirThumbnailsInTheUsersTemporaryFolder) {
  ClipEntry demo;
  demo.name = "Demo one";
  EXPECT_EQ(clip_thumbnail_path(demo), home_ / "run/Morvex-demo/thumbs/Demo one.jpg");
  fs::create_directories(home_ / "run/Morvex-demo/thumbs");
  std::ofstream(home_ / "run/Morvex-demo/thumbs/Demo one.jpg") << "jpg";
  // The file exists now, yet a demo clip has no video and no time to measure it against, so
  // nothing is returned.
  EXPECT_FALSE(fresh_thumbnail_path(demo));
}

TEST_F(ClipsTest, ClipsDirIsCreatedOrReturnedAnyway) {
  EXPECT_EQ(clips_dir(), clips_);
  EXPECT_TRUE(fs::is_directory(clips_));

  // A plain file named "data" makes it impossible to create the folders below it. The path is
  // returned all the same, so a caller cannot take it as proof that the folder exists.
  testing::TempFolder blocked;
  blocked.write("data", "a file where the data folder should be");
  testing::ScopedEnv home("RECORD_DAEMON_HOME", blocked.path().native());
  EXPECT_EQ(clips_dir(), blocked / "data/recordings/clips");
}

}  // namespace
}  // namespace morvex
