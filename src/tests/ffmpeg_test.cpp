/*
 * Checks how clips, review audio, thumbnails and demo videos are made, partly with the real FFmpeg
 * and partly with shell scripts in its place. The real runs use one generated recording and are
 * mostly judged by asking ffprobe about the result, so both programs have to be on the search
 * path. The scripts are written where a downloaded FFmpeg lives, which is preferred to the search
 * path; they record arguments, fail in chosen ways or hang. Every fixture test has its own home,
 * data and runtime folders, set through the environment, while the recording is shared by the
 * suite and must not be changed.
 */
#include "src/ffmpeg.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "src/clips.h"
#include "testing/command_run.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string run_output(const std::string& command) {
  return testing::run_command(command).out;
}

struct Probe {
  // One line per stream, "video" or "audio", in stream order.
  std::string streams;
  // In seconds, or -1 when ffprobe printed no number.
  double duration = 0;
};

Probe probe(const fs::path& file) {
  std::string out =
      run_output("ffprobe -v error -show_entries stream=codec_type:format=duration -of csv=p=0 '" +
                 file.native() + "'");
  Probe result;
  // The duration is the last line, after one line per stream. For "video\naudio\n1.500000\n" the
  // search starts before the final line end, finds the one at index 11, and so splits the text at
  // 12 into the streams and "1.500000". With a single line nothing is found and the streams are
  // empty.
  std::size_t last_line = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
  last_line = last_line == std::string::npos ? 0 : last_line + 1;
  result.streams = out.substr(0, last_line);
  try {
    result.duration = std::stod(out.substr(last_line));
  } catch (const std::exception&) {
    result.duration = -1;
  }
  return result;
}

// Lists one level only and throws if the folder does not exist, so callers check for that first
// where it can happen.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The stand-ins for FFmpeg write their output beside them or into the
// working folder ("ffmpeg -version" gives a file "-version"), so every test
// runs in its own folder rather than wherever the binary was started.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder) { fs::current_path(folder); }
  ~ScopedWorkingFolder() { fs::current_path(previous_); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  // Initialised before the constructor's body changes the folder, so it holds the place to go back
  // to.
  fs::path previous_ = fs::current_path();
};

// A 3-second recording with one video and two audio streams (440 Hz and
// 880 Hz), made once for the whole suite.
class FfmpegTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new testing::TempFolder;
    video_ = (*media_ / "game.mp4").native();
    // The order of the -map options fixes the track numbers used below: audio track 0 is the 440
    // Hz tone and track 1 the 880 Hz one.
    std::string command =
        "ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=15:duration=3 "
        "-f lavfi -i sine=frequency=440:duration=3 -f lavfi -i sine=frequency=880:duration=3 "
        "-map 0:v -map 1:a -map 2:a -c:v libx264 -preset ultrafast -c:a aac '" +
        video_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() { delete media_; }

  // Puts a stand-in for FFmpeg where a downloaded one would live.
  void fake_ffmpeg(const std::string& script) {
    // Lies below this test's own XDG_DATA_HOME. A second call replaces the script, so a test can
    // change FFmpeg's behaviour halfway. ffprobe is not affected and still comes from the search
    // path.
    fs::path program = data_home_ / "Morvex/bin/ffmpeg";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n" << script;
    fs::permissions(program, fs::perms::owner_all);
  }

  static inline testing::TempFolder* media_ = nullptr;
  static inline std::string video_;
  testing::TempFolder home_;
  // Declared after home_, so it is destroyed first and the process has left the folder before that
  // is deleted.
  ScopedWorkingFolder working_folder_{home_.path()};
  fs::path data_home_ = home_ / "xdg-data";
  testing::ScopedEnv daemon_home_{"RECORD_DAEMON_HOME", home_.path().native()};
  testing::ScopedEnv xdg_data_{"XDG_DATA_HOME", data_home_.native()};
  testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", (home_ / "run").native()};
  fs::path clips_ = home_ / "data/recordings/clips";
};

TEST_F(FfmpegTest, CutsClipsWithTheChosenAudioTracks) {
  struct Case {
    std::string title;
    ClipTracks tracks;
    // FFmpeg's own pick keeps one of the recording's streams.
    std::string streams;
  };
  // No value leaves the choice of sound to FFmpeg, while an empty list asks for silence. Two
  // tracks are mixed into one, so that case still expects a single audio stream.
  const Case cases[] = {
      {"own", std::nullopt, "video\naudio\n"},
      {"one", std::vector<std::uint32_t>{1}, "video\naudio\n"},
      {"two", std::vector<std::uint32_t>{0, 1}, "video\naudio\n"},
      {"silent", std::vector<std::uint32_t>{}, "video\n"},
  };
  for (const Case& c : cases) {
    auto clip = cut_clip(video_, 0.5, 2.0, "Penta kill! " + c.title, c.tracks);
    ASSERT_TRUE(clip) << clip.error();
    // Each space and the exclamation mark become an underscore, so "Penta kill! own" gives
    // "Penta_kill__own.mp4".
    EXPECT_EQ(fs::path(*clip), clips_ / ("Penta_kill__" + c.title + ".mp4"));
    Probe clip_probe = probe(*clip);
    EXPECT_EQ(clip_probe.streams, c.streams) << c.title;
    // From 0.5 to 2.0 is 1.5 seconds. The tolerance leaves room for one frame, which lasts about
    // 0.07 seconds at 15 frames a second.
    EXPECT_NEAR(clip_probe.duration, 1.5, 0.1) << c.title;
  }
  EXPECT_EQ(folder_names(clips_),
            (std::vector<std::string>{"Penta_kill__one.mp4", "Penta_kill__own.mp4",
                                      "Penta_kill__silent.mp4", "Penta_kill__two.mp4"}));
}

// A recording the review lists no tracks for keeps its sound; only a
// player who switched every listed track off gets a silent clip.
TEST_F(FfmpegTest, MapsNothingWhenNoTrackWasListed) {
  // Writes one argument per line to a file beside the script, then creates the file named by the
  // last argument, without which the cut would count as failed. Each run overwrites the list, so
  // what is read back belongs to the last one.
  fake_ffmpeg("printf '%s\\n' \"$@\" > \"$0.args\"; for a; do out=$a; done; echo x > \"$out\"");
  auto arguments = [&](const ClipTracks& tracks) {
    EXPECT_TRUE(cut_clip(video_, 0, 1, "t", tracks));
    std::ifstream in(data_home_ / "Morvex/bin/ffmpeg.args");
    std::string all;
    for (std::string line; std::getline(in, line);)
      all += line + " ";
    return all;
  };
  std::string own = arguments(std::nullopt);
  EXPECT_EQ(own.find("-map"), std::string::npos) << own;
  EXPECT_EQ(own.find("-an"), std::string::npos) << own;
  std::string silent = arguments(std::vector<std::uint32_t>{});
  // Every argument was joined with a space after it, so the space at the end makes sure that "-an"
  // is a whole argument.
  EXPECT_NE(silent.find("-map 0:v -an "), std::string::npos) << silent;
}

TEST_F(FfmpegTest, AnExportNeverReplacesAnEarlierClip) {
  auto first = cut_clip(video_, 0, 1, "Baron", std::nullopt);
  auto second = cut_clip(video_, 1, 2, "Baron", std::nullopt);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(fs::path(*first).filename(), "Baron.mp4");
  EXPECT_EQ(fs::path(*second).filename(), "Baron-2.mp4");
}

TEST_F(FfmpegTest, CutFailuresAreToldAndLeaveNoFile) {
  struct Case {
    std::string video;
    double start, end;
    std::vector<std::uint32_t> tracks;
    std::string message;
  };
  // NaN is false in every comparison, so a length check that only asks whether the end is at or
  // before the start would let it through. Track 5 does not exist, as the recording has tracks 0
  // and 1.
  const Case cases[] = {
      {video_, 2.0, 2.0, {}, "the clip has no length"},
      {video_, 2.0, 1.0, {}, "the clip has no length"},
      {video_, 0.0, std::nan(""), {}, "the clip has no length"},
      {"/no/such/video.mp4", 0, 1, {}, "video file not found: /no/such/video.mp4"},
      // FFmpeg tells a missing stream as [fatal] only.
      {video_, 0, 1, {5}, "ffmpeg produced no output"},
  };
  for (const Case& c : cases) {
    auto clip = cut_clip(c.video, c.start, c.end, "x", c.tracks);
    ASSERT_FALSE(clip) << c.message;
    EXPECT_EQ(clip.error(), c.message);
    // The clips folder exists even after a cut refused for its times or its file. Only its being
    // empty shows that nothing was left.
    EXPECT_TRUE(fs::is_directory(clips_)) << c.message;
    EXPECT_TRUE(folder_names(clips_).empty()) << c.message;
  }
}

TEST_F(FfmpegTest, RunsSucceedOnlyWithExitCodeZeroAndAFile) {
  // The cases go through the ways to fail: exit code 0 without a file, where the [error] lines are
  // joined and the [fatal] one is dropped; a file with exit code 1, with and without a message; a
  // file from a process killed by a signal; and neither a file nor an error line, where the
  // caller's own message is used. A file written by a failed run must be gone.
  struct Case {
    std::string script;
    std::string message;
  };
  // The last argument is the output file.
  const Case cases[] = {
      {"for a; do out=$a; done; echo '[error] first' >&2; echo '[x @ 0x1] [error] second' >&2; "
       "echo '[fatal] dropped' >&2",
       "[error] first; [x @ 0x1] [error] second"},
      {"for a; do out=$a; done; echo data > \"$out\"; echo '[error] broke' >&2; exit 1",
       "[error] broke"},
      {"for a; do out=$a; done; echo data > \"$out\"; exit 1", "ffmpeg ended with exit code 1"},
      {"for a; do out=$a; done; echo data > \"$out\"; kill -KILL $$",
       "ffmpeg was stopped by signal 9"},
      {"echo '[warning] nothing written' >&2", "the empty message"},
  };
  fs::path out = home_ / "out/result.m4a";
  fs::create_directories(out.parent_path());
  for (const Case& c : cases) {
    fake_ffmpeg(c.script);
    auto result = run_ffmpeg({"-y"}, out, "the empty message", Publish::Replace);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error(), c.message);
    EXPECT_TRUE(folder_names(out.parent_path()).empty()) << c.message;
  }

  // An [error] line alone is no failure: with exit code 0 and a file written, the run counts as
  // good.
  fake_ffmpeg("for a; do out=$a; done; echo '[error] noted' >&2; echo data > \"$out\"");
  auto result = run_ffmpeg({"-y"}, out, "the empty message", Publish::Replace);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, out);
  EXPECT_EQ(folder_names(out.parent_path()), (std::vector<std::string>{"result.m4a"}));
}

// A full disk and a folder FFmpeg may not write to fail on every packet;
// the export says so in one sentence and leaves nothing behind.
TEST_F(FfmpegTest, AFullDiskAndAReadOnlyFolderGiveOneSentenceEach) {
  struct Case {
    std::string failure;
    std::string message;
  };
  const Case cases[] = {
      {"Error writing trailer of $out: No space left on device",
       "No space left on the disk for the clip"},
      {"$out: Read-only file system", "The clips folder is read-only"},
      {"Could not open $out: Permission denied", "The clips folder is read-only"},
      {"Invalid data found when processing input",
       "[error] Invalid data found when processing input"},
  };
  std::string video = (home_ / "game.mp4").native();
  // Any content will do, since the script never reads the video; the file only has to exist.
  std::ofstream(video) << "video";
  for (const Case& c : cases) {
    // The text stands in double quotes in the script, so the shell puts the real output path in
    // place of $out.
    const std::string line = "echo \"[error] " + c.failure + "\" >&2; ";
    // The known causes are repeated 60 times to show that they shrink to one sentence. Other
    // errors are joined line by line, so the unknown one is printed once to keep its expected text
    // short.
    const int repeats = c.message.starts_with("[error]") ? 1 : 60;
    // Answering -version with success lets the script pass as a working FFmpeg; without that the
    // export could fail before the cut itself.
    fake_ffmpeg(
        "[ \"$1\" = -version ] && exit 0; for a; do out=$a; done; echo data > \"$out\"; "
        "i=0; while [ $i -lt " +
        std::to_string(repeats) + " ]; do " + line + "i=$((i+1)); done; exit 1");
    auto clip = cut_clip(video, 0, 1, "x", {});
    ASSERT_FALSE(clip) << c.message;
    EXPECT_EQ(clip.error(), c.message);
    EXPECT_TRUE(!fs::exists(clips_) || folder_names(clips_).empty()) << c.message;
  }
}

TEST_F(FfmpegTest, PassesTheArgumentsAsTheyAre) {
  fake_ffmpeg("printf '%s\\n' \"$@\" > \"$0.args\"; for a; do out=$a; done; echo x > \"$out\"");
  // Spaces and a semicolon would split the name if the arguments went through a shell. Here it has
  // to arrive as one argument.
  std::string video = (home_ / "my game; rm -rf x.mp4").native();
  std::ofstream(video) << "video";
  ASSERT_TRUE(cut_clip(video, 0, 2.5, "t", std::vector<std::uint32_t>{0, 2, 3}));
  std::ifstream in(data_home_ / "Morvex/bin/ffmpeg.args");
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);)
    args.push_back(line);
  // Has to stop the test on a mismatch, because back() on an empty list is undefined. The output
  // path is then replaced by a fixed word, since it is not the final name of the clip.
  ASSERT_EQ(args.size(), 26u);
  args.back() = "<out>";
  EXPECT_EQ(args, (std::vector<std::string>{"-loglevel",
                                            "level+info",
                                            "-y",
                                            "-ss",
                                            "0.000",
                                            "-i",
                                            "file:" + video,
                                            "-t",
                                            "2.500",
                                            "-filter_complex",
                                            "[0:a:0][0:a:2][0:a:3]amix=inputs=3:normalize=0[out]",
                                            "-map",
                                            "0:v",
                                            "-map",
                                            "[out]",
                                            "-c:v",
                                            "libx264",
                                            "-crf",
                                            "18",
                                            "-preset",
                                            "fast",
                                            "-c:a",
                                            "aac",
                                            "-b:a",
                                            "128k",
                                            "<out>"}));
}

// Names a timeline may give: an option, a protocol, a relative path.
TEST_F(FfmpegTest, VideoPathsAreReadAsPlainFiles) {
  for (std::string_view name : {"-i game.mp4", "concat:game.mp4", "http:game.mp4"}) {
    // home_ is the working folder, so the bare name is a valid relative path. Read by FFmpeg's own
    // rules, "concat:game.mp4" and "http:game.mp4" would name a protocol instead of this file.
    fs::copy_file(video_, home_ / name);
    auto clip = cut_clip(std::string(name), 0.0, 1.0, "plain", std::vector<std::uint32_t>{0});
    ASSERT_TRUE(clip) << name << ": " << clip.error();
    EXPECT_EQ(probe(*clip).streams, "video\naudio\n") << name;
    auto track = extract_audio_track(std::string(name), 1, home_ / "track.m4a", false);
    EXPECT_TRUE(track) << name << ": " << (track ? "" : track.error());
  }
}

TEST_F(FfmpegTest, ExtractsEachTrackOnceForReview) {
  auto tracks = prepare_review_audio(video_, "rec/1", 2);
  ASSERT_TRUE(tracks) << tracks.error();
  // The slash in "rec/1" becomes an underscore, so the key stays a single folder below the cache.
  fs::path folder = home_ / "data/audio-cache/rec_1";
  ASSERT_EQ(*tracks, (std::vector<fs::path>{folder / "track-0.m4a", folder / "track-1.m4a"}));
  for (const fs::path& track : *tracks)
    EXPECT_EQ(probe(track).streams, "audio\n");

  // A fresh file is reused; one older than the video is extracted again.
  auto video_time = fs::last_write_time(video_);
  // The first track gets exactly the video's time and must be kept, so equal times count as fresh.
  // The second is made an hour older and has to be written again, which gives it a time later than
  // the video's.
  fs::last_write_time((*tracks)[0], video_time);
  fs::last_write_time((*tracks)[1], video_time - 1h);
  ASSERT_TRUE(prepare_review_audio(video_, "rec/1", 2));
  EXPECT_EQ(fs::last_write_time((*tracks)[0]), video_time);
  EXPECT_GT(fs::last_write_time((*tracks)[1]), video_time);

  // No tracks is a success with an empty list, and the cache folder is made all the same.
  auto none = prepare_review_audio(video_, "rec-0", 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(fs::is_directory(home_ / "data/audio-cache/rec-0"));
}

TEST_F(FfmpegTest, ReviewAudioFailuresAreTold) {
  auto missing = prepare_review_audio("/no/video.mp4", "k", 1);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("cannot read /no/video.mp4: ")) << missing.error();

  // Three tracks are asked for and the recording has two. Tracks count from 0, so the missing one
  // is number 2.
  auto no_stream = prepare_review_audio(video_, "k", 3);
  ASSERT_FALSE(no_stream);
  EXPECT_EQ(no_stream.error(), "audio track 2 came out empty");
}

TEST_F(FfmpegTest, ThumbnailsAre640PixelsWide) {
  fs::path thumbnail = clips_ / "thumbs/game.jpg";
  ASSERT_TRUE(make_thumbnail(video_, thumbnail));
  // The source is 320 by 240, so the picture is scaled up to the fixed width and the height
  // follows to keep its shape.
  EXPECT_EQ(run_output("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" +
                       thumbnail.native() + "'"),
            "640,480\n");
  EXPECT_EQ(folder_names(thumbnail.parent_path()), (std::vector<std::string>{"game.jpg"}));

  // A failed thumbnail leaves neither an empty picture nor a temporary file beside the good one.
  EXPECT_FALSE(make_thumbnail(home_ / "missing.mp4", clips_ / "thumbs/missing.jpg"));
  EXPECT_EQ(folder_names(thumbnail.parent_path()), (std::vector<std::string>{"game.jpg"}));

  fake_ffmpeg("exit 1");
  EXPECT_FALSE(make_thumbnail(video_, clips_ / "thumbs/other.jpg"));
}

TEST_F(FfmpegTest, DemoClipsGetATestVideoOnce) {
  ClipEntry demo;
  demo.name = "Demo";
  auto video = make_demo_test_video(demo);
  ASSERT_TRUE(video);
  EXPECT_EQ(*video, home_ / "run/Morvex-demo/Demo.mp4");
  Probe video_probe = probe(*video);
  EXPECT_EQ(video_probe.streams, "video\n");
  EXPECT_NEAR(video_probe.duration, 2.0, 0.1);

  // From here on FFmpeg fails. The same name still gives its video, so that one is reused and not
  // made again, while a new name needs FFmpeg and gets nothing.
  fake_ffmpeg("exit 1");
  EXPECT_EQ(make_demo_test_video(demo), video);
  demo.name = "Other";
  EXPECT_FALSE(make_demo_test_video(demo));

  // An entry with a path is given back as it is, and if that file is gone the answer is nothing,
  // not a test video.
  ClipEntry real;
  real.path = video_;
  EXPECT_EQ(make_demo_test_video(real), fs::path(video_));
  real.path = home_ / "gone.mp4";
  EXPECT_FALSE(make_demo_test_video(real));
}

// A loaded machine may take seconds to start a shell or reap a process.
constexpr std::chrono::milliseconds kFfmpegTestPatience = 30s;

// Whether the process ended: gone, or a zombie its new parent has not
// reaped yet.
bool ffmpeg_test_process_ended(const std::string& pid) {
  return ::testing::wait_until(
      [&] {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The line reads like "41 (sleep) Z 1": the state follows the process name in brackets.
        // The name may itself contain brackets and spaces, so the last ")" is taken, here at index
        // 9, and the state is two further on. A file that cannot be opened or is empty means that
        // the process is gone.
        const std::size_t close = text.rfind(')');
        return !stat || close == std::string::npos || text.substr(close + 2, 1) == "Z";
      },
      kFfmpegTestPatience);
}

// Waits for a first word and not just for the file, because the shell creates the file before it
// writes to it. The result is empty if the time runs out.
std::string ffmpeg_test_wait_file(const fs::path& file) {
  std::string text;
  ::testing::wait_until(
      [&] {
        std::ifstream in(file);
        return bool(in >> text);
      },
      kFfmpegTestPatience);
  return text;
}

// The quit stops an export under way: its FFmpeg and what FFmpeg started
// end, and the half-written clip goes with its temporary folder.
TEST_F(FfmpegTest, StoppingRunningExportsEndsTheirProcessesAndRemovesTheirFiles) {
  // Only the cut itself, which writes into the partial folder, hangs.
  fake_ffmpeg(
      "for a; do out=$a; done; case \"$out\" in */.partial/*) echo data > \"$out\"; "
      "sleep 60 & echo $! > \"$0.child\"; echo $$ > \"$0.pid\"; wait;; esac");
  // Starts as an error and is written by the thread, so it may be read only after the join.
  base::Result<std::string> clip = base::err("not run");
  std::thread cut([&] { clip = cut_clip(video_, 0, 1, "Baron", std::nullopt); });
  const fs::path program = data_home_ / "Morvex/bin/ffmpeg";
  // The script writes this file last, after the partial clip and the child's process id, so once
  // it can be read the other two are there as well.
  const std::string pid = ffmpeg_test_wait_file(program.native() + ".pid");
  const std::string child = ffmpeg_test_wait_file(program.native() + ".child");
  const std::vector<std::string> while_running = folder_names(clips_);

  // Has to come before the join, which would otherwise wait out the script's sleep. The checks
  // come after it because a failed ASSERT returns, and destroying a thread that was not joined
  // ends the whole test program.
  stop_running_ffmpeg();
  cut.join();
  ASSERT_FALSE(pid.empty() || child.empty()) << "the stand-in never started";
  EXPECT_EQ(while_running, std::vector<std::string>{".partial"});
  EXPECT_FALSE(clip) << "a stopped export is no clip";
  EXPECT_TRUE(ffmpeg_test_process_ended(pid)) << "ffmpeg";
  // Ending only the shell would leave its sleep running on its own, so the child is checked
  // separately.
  EXPECT_TRUE(ffmpeg_test_process_ended(child)) << "the process ffmpeg started";
  EXPECT_TRUE(folder_names(clips_).empty()) << ::testing::PrintToString(folder_names(clips_));
}

TEST(CollectTrackInputs, LabelsEachStream) {
  // The labels carry the track numbers as given, not their places in the list: 13 stays 13
  // although it is the third.
  EXPECT_EQ(collect_track_inputs({0, 2, 13}),
            (std::vector<std::string>{"[0:a:0]", "[0:a:2]", "[0:a:13]"}));
  EXPECT_TRUE(collect_track_inputs({}).empty());
}

}  // namespace
}  // namespace morvex
