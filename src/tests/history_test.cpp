/*
 * Checks the history's work on disk: listing and reading timeline files, finding videos, deleting
 * recordings, and folding a game's open timeline into that of the stopped recording. A fixture
 * gives each test its own temporary home and points RECORD_DAEMON_HOME at it, so functions that
 * take no folder work there too. Tests write files with chosen ages, since the order of the files
 * follows their last-write time, and then compare results, error texts and what is left on disk.
 * Later tests add folders, FIFOs, links and odd names, and run the real program.
 */
#include "src/history.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "morvex_programs.h"
#include "platform/json/reader.h"
#include "testing/command_run.h"
#include "testing/hostile_folder.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {
namespace fs = std::filesystem;

// `extra` holds further JSON members without a leading comma. With `ended` false the end time is
// left out, which is what marks a timeline as open.
std::string timeline_text(std::string_view id, std::string_view extra = "", bool ended = true) {
  return fmt::format(R"({{"recording_id": "{}", "start_time": "2026-03-14T18:05:09Z"{}{}}})", id,
                     ended ? R"(, "end_time": "2026-03-14T18:35:09Z")" : "",
                     extra.empty() ? "" : ", " + std::string(extra));
}

// A result as the text the user would be shown, "" for success, so that
// outcomes compare as text.
std::string failure_text(const base::Result<void>& result) {
  return result ? std::string() : result.error();
}

// Reads in binary so that comparisons are byte for byte; a file that cannot be opened reads as an
// empty text.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class HistoryTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and the ones below use `home`, so it
  // has to stay first.
  testing::TempFolder home;
  testing::ScopedEnv env{"RECORD_DAEMON_HOME", home.path().string()};
  fs::path timelines = home / "data/recordings/timelines";
  fs::path recordings = home / "data/recordings";

  // Writes a timeline file with a last-write time `age` seconds in the past.
  fs::path write_timeline(std::string_view name, std::string_view text, int age) {
    fs::path path = home.write("data/recordings/timelines/" + std::string(name), text);
    // Set after writing, because writing would renew the time. Explicit ages keep the order fixed
    // even though the files are created almost at once.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    return path;
  }
};

TEST_F(HistoryTest, ListsJsonFilesNewestFirst) {
  EXPECT_TRUE(list_timelines(timelines).empty());
  // The files that must be left out are the newest, so one let in by mistake would lead the list.
  // The extension is matched with its case, and ".json" is a bare name without an extension. The
  // ages 10, 20 and 30 give e, f, a, which is not the order of the names.
  write_timeline("a.json", "{}", 30);
  write_timeline("b.JSON", "{}", 1);
  write_timeline(".json", "{}", 1);
  write_timeline("c.json.bak", "{}", 1);
  write_timeline("d", "{}", 1);
  write_timeline("e.json", "{}", 10);
  write_timeline("f.json", "{}", 20);
  std::vector<fs::path> expected = {timelines / "e.json", timelines / "f.json",
                                    timelines / "a.json"};
  EXPECT_EQ(list_timelines(timelines), expected);
  EXPECT_EQ(list_recorded_timelines(), expected);
  EXPECT_TRUE(list_timelines("").empty());
}

TEST_F(HistoryTest, ReadsRowsOfFinishedGamesOnly) {
  auto done = write_timeline("r1.json", timeline_text("r1", R"("events": [{}, {}])"), 1);
  auto open = write_timeline("r2.json", timeline_text("r2", "", false), 1);
  auto bad = write_timeline("r3.json", "{\"recording_id\": 1}", 1);
  auto entry = read_history_entry(done);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->recording_id, "r1");
  EXPECT_EQ(entry->event_count, 2u);
  EXPECT_FALSE(read_history_entry(open));
  ::testing::internal::CaptureStderr();
  // A file that does not parse prints one line; the missing file after it prints nothing, as the
  // exact comparison shows. Column 18 is the digit 1 in the text of r3.json.
  EXPECT_FALSE(read_history_entry(bad));
  EXPECT_FALSE(read_history_entry(timelines / "missing.json"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\tskipping " + bad.string() +
                ": invalid type: integer `1`, expected a string at line 1 column 18\n");
}

TEST_F(HistoryTest, ReadTimelineChecksTheId) {
  write_timeline("r1.json", timeline_text("r1"), 1);
  // A valid timeline one folder up: "../outside" would be read if the id were joined to the folder
  // unchecked.
  home.write("data/recordings/outside.json", timeline_text("outside"));
  EXPECT_TRUE(read_timeline("r1"));
  EXPECT_FALSE(read_timeline("missing"));
  for (const char* id : {"", ".", "..", "../outside", "a/b", "a\\b", "a:b"}) {
    EXPECT_FALSE(read_timeline(id)) << id;
  }
}

TEST_F(HistoryTest, ResolvesVideos) {
  home.write("data/recordings/2024-05-01_20-11-03_Ahri.mp4", "v");
  home.write("data/recordings/2024-05-01_20-11-03_Ahri.MP4", "v");
  home.write("second/exact.mkv", "v");
  std::vector<fs::path> folders = {recordings, home / "second"};
  // The stored path wins if that file exists; otherwise the file name is looked up in the folders.
  EXPECT_EQ(resolve_recording_video(home / "second/exact.mkv", std::nullopt, folders),
            home / "second/exact.mkv");
  // A name ending in "_unknown" also finds a video with the same beginning and another ending,
  // here the one with Ahri, with the extension matched by case.
  EXPECT_EQ(resolve_recording_video(home / "gone.mp4", "2024-05-01_20-11-03_unknown.mp4", folders),
            recordings / "2024-05-01_20-11-03_Ahri.mp4");
  EXPECT_EQ(resolve_recording_video(std::nullopt, "exact.mkv", folders), home / "second/exact.mkv");
  EXPECT_EQ(resolve_recording_video(std::nullopt, std::nullopt, folders), std::nullopt);
  // An empty name or stem matches nothing, not the folder or any video.
  EXPECT_EQ(resolve_recording_video(std::nullopt, "", folders), std::nullopt);
  // Taking "_unknown" away leaves nothing to search for, and an empty beginning would fit every
  // video.
  EXPECT_EQ(resolve_recording_video(std::nullopt, "_unknown.mp4", folders), std::nullopt);
  EXPECT_EQ(resolve_recording_video(std::nullopt, "2024-05-01_20-11-03_Ahri.MP", folders),
            std::nullopt);
}

TEST_F(HistoryTest, DeletesOnlyInsideTheRecordingsFolders) {
  auto timeline = write_timeline("r1.json", timeline_text("r1"), 1);
  auto video = home.write("data/recordings/r1.mp4", "v");
  auto outside = home.write("elsewhere/r1.mp4", "v");
  std::vector<fs::path> folders = {recordings};

  // A video outside the given folders is left in place without an error, while the timeline is
  // still deleted.
  EXPECT_EQ(failure_text(delete_recording_files("r1", outside, folders)), "");
  EXPECT_FALSE(fs::exists(timeline));
  EXPECT_TRUE(fs::exists(outside));
  // This path begins with the recordings folder but its ".." parts lead out to elsewhere, so
  // comparing the text of the paths would not be enough.
  EXPECT_EQ(failure_text(delete_recording_files(
                "r1", home / "data/recordings/../../elsewhere/r1.mp4", folders)),
            "");
  EXPECT_TRUE(fs::exists(outside));
  // The timeline is gone already: the video still goes.
  EXPECT_EQ(failure_text(delete_recording_files("r1", video, folders)), "");
  EXPECT_FALSE(fs::exists(video));
  // An id that is no file name touches no timeline.
  auto kept = home.write("data/recordings/kept.json", "{}");
  // Joined to the timelines folder, this id would reach the kept.json written above.
  EXPECT_EQ(failure_text(delete_recording_files("../kept", std::nullopt, folders)), "");
  EXPECT_TRUE(fs::exists(kept));
}

TEST_F(HistoryTest, RemoveIfExistsReportsFailures) {
  EXPECT_EQ(failure_text(remove_if_exists(home / "nothing")), "");
  // The file keeps the folder from being empty, so removing the folder alone fails. Only the
  // beginning of the message is compared, as the rest is the system's wording.
  auto full = home.write("dir/file", "x");
  auto removed = remove_if_exists(home / "dir");
  ASSERT_FALSE(removed);
  EXPECT_TRUE(removed.error().starts_with("could not delete " + (home / "dir").string() + ": "));
}

TEST_F(HistoryTest, FindsTheOpenTimelineAmongTheFourNewest) {
  // From newest to oldest the files are done, bad, o3, o4, o5. Finished and broken files use up
  // places among the four, which leaves o3 and o4 to choose from. Game 5 belongs to a finished
  // timeline and to the fifth file, so that search, like the one for game 7, falls back to o3, the
  // newest open one.
  write_timeline("o5.json", timeline_text("o5", R"("game_id": 5)", false), 50);
  write_timeline("o4.json", timeline_text("o4", R"("game_id": 4)", false), 40);
  write_timeline("o3.json", timeline_text("o3", R"("game_id": 3)", false), 30);
  write_timeline("bad.json", "not json", 20);
  write_timeline("done.json", timeline_text("done", R"("game_id": 5)"), 10);
  EXPECT_EQ(find_open_timeline(std::nullopt)->timeline.recording_id, "o3");
  EXPECT_EQ(find_open_timeline(4)->timeline.recording_id, "o4");
  EXPECT_EQ(find_open_timeline(5)->timeline.recording_id, "o3");  // o5 is fifth
  EXPECT_EQ(find_open_timeline(7)->path, timelines / "o3.json");
}

TEST_F(HistoryTest, FinishFoldsTheOpenGameIntoTheStoppedTimeline) {
  // The stopped timeline is found by the file name of its video. Its own values win, so
  // raw_session stays {"kept": 1}, while the null raw_summoner and the absent game_id are filled
  // from the open timeline. The open one's raw_end_game_stats is not carried over, and the field
  // "extra" survives the rewrite.
  auto stopped = write_timeline(
      "rec.json",
      timeline_text(
          "rec",
          R"("video_file": "game.mp4", "raw_session": {"kept": 1}, "raw_summoner": null, "extra": [1])"),
      5);
  auto open = write_timeline("open.json",
                             timeline_text("open", R"("game_id": 9, "raw_session": {"new": 1},
                               "raw_summoner": {"gameName": "G"}, "raw_end_game_stats": {}, "raw_rune_page": null)",
                                           false),
                             1);
  EXPECT_EQ(failure_text(finish_stopped_recording(open, recordings / "game.mp4", false, {})), "");
  EXPECT_FALSE(fs::exists(open));
  std::string text = read(stopped);
  EXPECT_EQ(text.back(), '}');
  auto doc = json::parse(text);
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["game_id"], 9);
  EXPECT_EQ((*doc)["raw_session"], json::Value({{"kept", 1}}));
  EXPECT_EQ((*doc)["raw_summoner"], json::Value({{"gameName", "G"}}));
  EXPECT_TRUE((*doc)["raw_rune_page"].is_null());
  EXPECT_FALSE(doc->contains("raw_end_game_stats"));
  EXPECT_EQ((*doc)["extra"], json::Value({1}));
  // The file must be exactly the pretty-printed document, with no newline after the closing brace.
  EXPECT_EQ(text, *json::write_pretty(*doc));
  // Neither the open timeline nor a temporary file may be left in the folder.
  for (const auto& entry : fs::directory_iterator(timelines))
    EXPECT_EQ(entry.path(), stopped);
}

TEST_F(HistoryTest, FinishLeavesDifferentGamesAlone) {
  // Only the file names of the videos are compared, so "/x/game.mp4" fits "/videos/game.mp4". The
  // differing game ids are what prevents the folding, and both files stay as they were.
  std::string stopped_text = timeline_text("rec", R"("video_path": "/x/game.mp4", "game_id": 1)");
  auto stopped = write_timeline("rec.json", stopped_text, 5);
  auto open = write_timeline("open.json", timeline_text("open", R"("game_id": 2)", false), 1);
  EXPECT_EQ(failure_text(finish_stopped_recording(open, "/videos/game.mp4", false, {})), "");
  EXPECT_EQ(read(stopped), stopped_text);
  EXPECT_TRUE(fs::exists(open));
  EXPECT_EQ(failure_text(finish_stopped_recording(std::nullopt, "/videos/game.mp4", false, {})),
            "");
  // When the open timeline is the stopped one itself there is nothing to fold, and the file must
  // not be deleted as a leftover.
  EXPECT_EQ(failure_text(finish_stopped_recording(stopped, "/videos/game.mp4", false, {})), "");
  EXPECT_TRUE(fs::exists(stopped));

  auto broken = write_timeline("broken.json", "{", 1);
  // With the third argument true the recording is discarded: both timelines go, and the open one
  // need not parse for that.
  EXPECT_EQ(failure_text(finish_stopped_recording(broken, "/videos/game.mp4", true, {"/videos"})),
            "");
  EXPECT_FALSE(fs::exists(stopped));
  EXPECT_FALSE(fs::exists(broken));
}

TEST_F(HistoryTest, FinishReportsAnUnreadableOpenTimeline) {
  write_timeline("rec.json", timeline_text("rec", R"("video_file": "game.mp4")"), 5);
  auto open = write_timeline("open.json", "[1,", 1);
  // A file that can be read but not parsed and one that cannot be read give different messages,
  // each with the path.
  EXPECT_EQ(failure_text(finish_stopped_recording(open, "game.mp4", false, {})),
            open.string() + " is not a timeline: EOF while parsing a list at line 1 column 3");
  EXPECT_EQ(failure_text(finish_stopped_recording(timelines / "gone.json", "game.mp4", false, {})),
            "could not read " + (timelines / "gone.json").string() +
                ": No such file or directory (os error 2)");
}

// Entries a hostile or broken timelines folder can hold, each named x.json
// beside a good open timeline and a stopped one: every reader skips or
// reports it and goes on.
TEST_F(HistoryTest, HostileEntriesAreSkippedOrReported) {
  testing::HostileFolder hostile;
  fs::path x = timelines / "x.json";
  struct Case {
    std::string name;
    std::function<void()> make;
    std::string error;
  };
  const Case cases[] = {
      {"folder", [&] { hostile.folder(x); }, "Is a directory (os error 21)"},
      {"link to a folder", [&] { hostile.link(x, hostile.folder(home / "elsewhere")); },
       "Is a directory (os error 21)"},
      {"FIFO", [&] { hostile.fifo(x); }, "not a regular file"},
      {"sparse 3 GiB", [&] { hostile.sparse_file(x, std::uintmax_t{3} << 30); },
       "the file is larger than 64 MiB"},
      {"unreadable", [&] { hostile.link(x, "/proc/self/mem"); }, "Input/output error (os error 5)"},
      {"dangling link", [&] { hostile.link(x, home / "nowhere"); },
       "No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    // Each case starts with a fresh folder. remove_all deletes a link itself and not its target,
    // so what the links lead to is untouched.
    fs::remove_all(timelines);
    write_timeline("good.json", timeline_text("good", R"("game_id": 3)", false), 100);
    std::string stopped_text = timeline_text("rec", R"("video_file": "game.mp4")");
    fs::path stopped = write_timeline("rec.json", stopped_text, 200);
    // The entry is made last and so is usually newer than good.json, which is 100 s old; the
    // search has to get past it.
    c.make();

    EXPECT_FALSE(read_timeline("x")) << c.name;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(read_history_entry(x)) << c.name;
    // Entries that cannot be read are skipped silently, unlike files whose content does not parse.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
    auto open = find_open_timeline(std::nullopt);
    ASSERT_TRUE(open) << c.name;
    EXPECT_EQ(open->path, timelines / "good.json") << c.name;
    // Named outright as the open timeline, the entry is an error with its cause, and the stopped
    // timeline keeps its bytes.
    EXPECT_EQ(failure_text(finish_stopped_recording(x, recordings / "game.mp4", false, {})),
              "could not read " + x.string() + ": " + c.error)
        << c.name;
    EXPECT_EQ(read(stopped), stopped_text) << c.name;
    // With the entry still in the folder, folding a good timeline works: its file goes and its
    // game id arrives in the stopped one.
    EXPECT_EQ(failure_text(finish_stopped_recording(timelines / "good.json",
                                                    recordings / "game.mp4", false, {})),
              "")
        << c.name;
    EXPECT_FALSE(fs::exists(timelines / "good.json")) << c.name;
    EXPECT_TRUE(json::parse(read(stopped)).value()["game_id"] == 3) << c.name;
  }
  // Opening a FIFO for reading normally waits for a writer, so a reader that did not check the
  // file type first could hang.
  EXPECT_FALSE(hostile.released_a_reader());
}

TEST_F(HistoryTest, TheSkippingLinePrintsControlsEscaped) {
  // The name holds an escape sequence, a line break and a byte that is not UTF-8. Printed raw they
  // could clear the terminal or split the message in two.
  auto bad = write_timeline("\x1b[2J\n\xff.json", "{\"recording_id\": 1}", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(read_history_entry(bad));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\tskipping " + timelines.string() +
                "/\\x1b[2J\\n\\xff.json: invalid type: integer `1`, expected a string at line "
                "1 column 18\n");
}

TEST_F(HistoryTest, NamesThatAreNotUtf8AreListedAndRead) {
  // File names are bytes on Linux and need not be valid text, so listing and reading must not
  // depend on converting them.
  fs::path odd = write_timeline("\xff\xfe.json", timeline_text("odd"), 1);
  EXPECT_EQ(list_timelines(timelines), std::vector<fs::path>{odd});
  auto entry = read_history_entry(odd);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->recording_id, "odd");
  // A stopped video whose name is no UTF-8 has no timeline to fold into.
  auto open = write_timeline("open.json", timeline_text("open", R"("game_id": 2)", false), 1);
  EXPECT_EQ(failure_text(finish_stopped_recording(open, recordings / "\xff.mp4", false, {})), "");
  EXPECT_TRUE(fs::exists(open));
}

TEST_F(HistoryTest, GamesModeCountsEveryTimelineFile) {
  // Runs the built program through the shell with the home set for that command alone; the quotes
  // keep paths with spaces whole.
  auto run = [&] {
    std::string command =
        fmt::format("RECORD_DAEMON_HOME='{}' '{}' --games", home.path().string(), MORVEX_EXE);
    const testing::CommandRun ran = testing::run_command(command);
    EXPECT_EQ(ran.code, 0);
    return ran.out;
  };
  EXPECT_EQ(run(), "0 timelines\n");
  write_timeline("a.json", timeline_text("a"), 1);
  write_timeline("b.json", timeline_text("b", "", false), 1);
  write_timeline("c.json", "broken", 1);
  // Files are counted without looking at their content, so the open and the broken timeline are
  // included.
  EXPECT_EQ(run(), "3 timelines\n");

  // Files and links to files count; folders, FIFOs and links to folders not.
  testing::HostileFolder hostile;
  hostile.folder(timelines / "folder.json");
  hostile.link(timelines / "folder-link.json", home.path());
  hostile.fifo(timelines / "fifo.json");
  hostile.link(timelines / "dangling.json", home / "nowhere");
  hostile.link(timelines / "file-link.json", timelines / "a.json");
  write_timeline("\xff.json", "{}", 1);
  // The three files from before, the link to a.json and the file whose name is not UTF-8 make
  // five; the dangling link does not count.
  EXPECT_EQ(run(), "5 timelines\n");
  EXPECT_FALSE(hostile.released_a_reader());
}

}  // namespace
}  // namespace morvex
