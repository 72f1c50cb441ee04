/*
 * Opens clips that ffmpeg makes during the test and checks the tracks, video details, error texts
 * and samples that come back. Three tests run tables of clips through open_clip and look at a
 * fresh result for each case. The last test keeps one reader: it selects the sound, drains both
 * streams to their ends, then seeks that same reader and reads on, so its steps depend on their
 * order.
 */
#include "tarn-media/media_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tarn-media/tests/media_fixtures.h"

namespace tarn {
namespace {

// extension() keeps its dot, so substr(1) turns ".mp4" into "mp4". A path with no extension would
// make substr throw std::out_of_range, so each clip here needs one.
ResolvedClip::Local local(const std::filesystem::path& path) {
  return {path.extension().string().substr(1), std::filesystem::absolute(path)};
}

base::Result<ReaderTracks> open_clip(const std::filesystem::path& path, bool audio_only) {
  return open_source_reader(local(path), audio_only, true, nullptr);
}

// This is just the input half of the command, one second of 25 frames without sound; each user
// appends its own codec options.
const std::string kTinyVideo = "-f lavfi -i testsrc2=s=64x48:r=25:d=1";

TEST(MediaSource, TracksOfRealClips) {
  const ::testing::TempFolder folder;
  const auto sound_only = fixtures::stepped_track(folder);
  const auto silent =
      fixtures::make(folder, "silent.mp4", kTinyVideo + " -c:v libx264 -pix_fmt yuv420p");
  const auto both = fixtures::stepped_clip(folder);
  struct Case {
    std::filesystem::path clip;
    bool audio_only;
    std::string error;  // empty: opened
    bool video;
    bool audio;
  };
  // Video is required unless audio_only is set, while sound is optional: the tone alone fails with
  // audio_only false, but the silent clip opens. With audio_only set, the clip that has both must
  // still come back without its video track.
  const Case cases[] = {
      {sound_only, false, "no playable video track", false, false},
      {sound_only, true, "", false, true},
      {silent, true, "no playable audio track", false, false},
      {silent, false, "", true, false},
      {both, false, "", true, true},
      {both, true, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip.filename().string() + (c.audio_only ? " sound only" : ""));
    base::Result<ReaderTracks> tracks = open_clip(c.clip, c.audio_only);
    // A failed open has no tracks to look at, so the error cases finish here and the checks below
    // see opened clips.
    if (!c.error.empty()) {
      ASSERT_FALSE(tracks);
      EXPECT_EQ(tracks.error(), c.error);
      continue;
    }
    ASSERT_TRUE(tracks) << tracks.error();
    EXPECT_EQ(tracks->video.has_value(), c.video);
    EXPECT_EQ(tracks->audio.has_value(), c.audio);
    if (c.audio) {
      // The tone is generated at 48000 Hz from a single expression, which gives one channel.
      EXPECT_EQ(tracks->audio, (AudioFormat{48000, 1}));
    }
    // The shortest clip that opens lasts one second, so 0.9 leaves some room for container
    // rounding.
    EXPECT_GT(tracks->duration, 0.9);
  }
}

TEST(MediaSource, VideoInfoFromTheContainer) {
  const ::testing::TempFolder folder;
  struct Case {
    std::string name;
    std::string arguments;
    // The display size is the one after rotation: the 64x48 source turned by 90 degrees is
    // expected as 48x64.
    std::uint32_t display_width, display_height;
    PictureOrientation rotation;
    YuvMatrix matrix;
    double frame_duration;
  };
  // No case passes a colour matrix to ffmpeg; 1280x720 is expected as Bt709 and the smaller sizes,
  // 720x576 included, as Bt601. The first entry runs ffmpeg while the table is being built, so
  // upright.mp4 exists before the loop copies it into rotated.mp4.
  const Case cases[] = {
      // ffmpeg writes a rotation tag only when it copies the stream.
      {"rotated.mp4",
       "-i '" +
           fixtures::make(folder, "upright.mp4", kTinyVideo + " -c:v libx264 -pix_fmt yuv420p")
               .string() +
           "' -c copy -metadata:s:v:0 rotate=90",
       48, 64, PictureOrientation{0, 1, -1, 0}, YuvMatrix::Bt601, 1.0 / 25},
      {"ntsc.mp4", "-f lavfi -i testsrc2=s=64x48:r=30000/1001:d=1 -c:v libx264 -pix_fmt yuv420p",
       64, 48, kIdentityPictureOrientation, YuvMatrix::Bt601, 1001.0 / 30000},
      {"hd.mkv", "-f lavfi -i color=s=1280x720:r=5:d=1 -c:v libx264 -pix_fmt yuv420p", 1280, 720,
       kIdentityPictureOrientation, YuvMatrix::Bt709, 0.2},
      {"pal.mkv", "-f lavfi -i color=s=720x576:r=5:d=1 -c:v libx264 -pix_fmt yuv420p", 720, 576,
       kIdentityPictureOrientation, YuvMatrix::Bt601, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<ReaderTracks> tracks =
        open_clip(fixtures::make(folder, c.name, c.arguments), false);
    ASSERT_TRUE(tracks) << tracks.error();
    ASSERT_TRUE(tracks->video);
    const VideoInfo& info = *tracks->video;
    EXPECT_EQ(info.display_width, c.display_width);
    EXPECT_EQ(info.display_height, c.display_height);
    EXPECT_EQ(info.rotation, c.rotation);
    EXPECT_EQ(info.yuv_matrix, c.matrix);
    EXPECT_EQ(info.crop_x, 0u);
    // The tolerance is tight enough to tell 1001/30000 (0.033367) from 1/30 (0.033333), so a rate
    // rounded to 30 would fail.
    EXPECT_NEAR(info.frame_duration, c.frame_duration, 1e-9);
  }
}

TEST(MediaSource, BrokenClipsSayWhy) {
  const ::testing::TempFolder folder;
  const auto whole = fixtures::stepped_clip(folder);
  std::string bytes;
  {
    std::ifstream in(whole, std::ios::binary);
    // Stream buffer iterators copy the bytes unformatted; an istream_iterator would skip
    // whitespace bytes and damage the copy.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The fixture writes its index last: without it the container is known
  // but unreadable.
  const auto truncated = folder.write("truncated.mp4", bytes.substr(0, bytes.size() / 3));
  // The name ends in .mp4 like the real clips, so the expected error has to come from the
  // contents, not from the extension.
  const auto text = folder.write("notes.mp4", "These are notes, not a clip.\n");
  // This copy is complete, which leaves the missing permission as its one reason to fail. The
  // permissions go after the write, since the file couldn't be opened for writing afterwards.
  const auto locked = folder.write("locked.mp4", bytes);
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  struct Case {
    std::filesystem::path clip;
    std::string error;
  };
  std::vector<Case> cases = {
      {folder / "missing.mp4", "the clip wasn't found"},
      {truncated, "the clip is incomplete or damaged"},
      {text, "FFmpeg can't read this format"},
  };
  // Root reads any file.
  if (geteuid() != 0) cases.push_back({locked, "access to the clip was denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip.filename());
    base::Result<ReaderTracks> tracks = open_clip(c.clip, false);
    ASSERT_FALSE(tracks);
    EXPECT_EQ(tracks.error(), c.error);
  }
}

TEST(MediaSource, SamplesInOrderSeeksAndTheEnd) {
  const ::testing::TempFolder folder;
  base::Result<ReaderTracks> tracks = open_clip(fixtures::stepped_clip(folder), false);
  ASSERT_TRUE(tracks) << tracks.error();
  // The loop below waits for the end of both streams, so the sound is selected before the first
  // read.
  select_audio_stream(*tracks->reader, true);
  int pictures = 0;
  double sound_seconds = 0.0;
  bool video_ended = false;
  bool audio_ended = false;
  double last_picture = -1.0;
  // Each stream reports its own end; stopping at the first one could lose samples still due from
  // the other.
  while (!(video_ended && audio_ended)) {
    base::Result<ReaderSample> sample = read_sample(*tracks->reader);
    ASSERT_TRUE(sample) << sample.error();
    if (sample->end_of_stream) {
      (sample->stream == SampleStream::Video ? video_ended : audio_ended) = true;
      continue;
    }
    if (auto* frame = std::get_if<DecodedFrame>(&sample->content)) {
      // Times must strictly rise. Starting from -1 lets a first picture at 0 pass.
      EXPECT_GT(sample->time, last_picture);
      last_picture = sample->time;
      base::Result<Nv12Frame> copied = copy_nv12_frame(*tracks->reader, **frame, *tracks->video);
      ASSERT_TRUE(copied) << copied.error();
      // The planes are tightly packed: 36 rows of 64 luma bytes, then 18 rows of 64 interleaved
      // chroma bytes. The index 64 * 18 + 32 below is therefore row 18, column 32, the middle of
      // the picture.
      ASSERT_EQ(copied->luma.size(), 64u * 36);
      ASSERT_EQ(copied->chroma.size(), 64u * 18);
      // Each frame is one flat grey, two luma steps above the last.
      EXPECT_NEAR(copied->luma[64 * 18 + 32], 16 + 2 * pictures, 1) << pictures;
      // The count doubles as the frame number in the grey check, so it goes up after that check.
      ++pictures;
    } else if (auto* samples = std::get_if<std::vector<float>>(&sample->content)) {
      // Dividing the float count by the rate gives seconds because the sound is mono; two channels
      // would count double.
      sound_seconds += static_cast<double>(samples->size()) / 48000;
    }
  }
  EXPECT_EQ(pictures, 100);
  // AAC codes sound in blocks of samples, so the total needn't be exact; 0.05 s allows 2400
  // samples either way.
  EXPECT_NEAR(sound_seconds, 10.0, 0.05);
  // A seek starts again at the key frame before the target.
  ASSERT_TRUE(seek_reader(*tracks->reader, 4.0));
  for (;;) {
    base::Result<ReaderSample> sample = read_sample(*tracks->reader);
    ASSERT_TRUE(sample) << sample.error();
    // Pictures may come first after the seek; the check wants the first sound sample, which must
    // start no later than the target.
    if (sample->stream != SampleStream::Audio || sample->end_of_stream) continue;
    EXPECT_LE(sample->time, 4.0);
    break;
  }
  // Not-a-number and negative targets must be accepted rather than reported as errors. Where they
  // land isn't checked.
  EXPECT_TRUE(seek_reader(*tracks->reader, std::nan("")));
  EXPECT_TRUE(seek_reader(*tracks->reader, -3.0));
}

}  // namespace
}  // namespace tarn
