// Pictures at a time: the picture shown at a media time, read on from the
// last one where that is short, sought where the time jumps; and a player
// on a virtual clock that decodes them as paint steps it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "tarn-media/media_player.h"
#include "tarn-media/picture_reader.h"
#include "tarn-media/tests/media_fixtures.h"

namespace tarn {
namespace {

// Six seconds at thirty frames a second; frame N is a flat grey of luma
// 16 + N, lossless, so a picture names its frame.
std::filesystem::path counted_clip(const ::testing::TempFolder& folder) {
  // The greys run from 16 to 16 + 179 = 195, so the 180 frames fit in a byte without repeating.
  // With -g 30 key frames are at most a second apart, so a seek between them has to decode forward
  // to its picture.
  return fixtures::make(folder, "counted.mp4",
                        "-f lavfi -i "
                        "\"color=c=black:s=64x36:r=30:d=6,format=yuv420p,"
                        "geq=lum='16+N':cb=128:cr=128\" -c:v libx264 -qp 0 -g 30");
}

// Undoes the clip's luma formula from the first pixel: grey 61 is frame 45. It holds for pictures
// of counted_clip, not for the stepped clip, whose greys rise by two.
int counted_frame(const VideoPicture& picture) {
  return picture.plane0.at(0) - 16;
}

struct PictureCase {
  const char* what;
  std::vector<double> earlier;  // times asked for before
  double at;
  int frame;
  std::optional<std::uint64_t> reads;  // samples read by the last call
  std::uint64_t seeks;                 // in all
};

TEST(PictureReader, ShowsThePictureDueAtATimeReadingOnOrSeeking) {
  const ::testing::TempFolder folder;
  const std::filesystem::path clip = counted_clip(folder);
  // The expected frame is the one nearest the time: 0.02 s is 0.6 of a frame and gives frame 1,
  // and 1.9 s gives 57. Past the end the last frame, 6 * 30 - 1 = 179, stays. Each first call
  // costs one seek, so a total of 1 means the last call read on and 2 means it sought: from 5.9 s,
  // 6.5 s is near enough to read on, while 8.0 s is not.
  const std::vector<PictureCase> cases = {
      // Pictures at 0, 1/30 and 2/30 s are read; the last is kept as next.
      {"a first time", {}, 0.02, 1, 3, 1},
      {"the same time again", {0.02}, 0.02, 1, 0, 1},
      {"a jump of a second or more", {1.0}, 5.0, 150, std::nullopt, 2},
      {"less than a second on", {1.0}, 1.9, 57, std::nullopt, 1},
      {"back by more than half a frame", {2.0}, 1.5, 45, std::nullopt, 2},
      {"just past the last picture", {5.9}, 6.5, 179, std::nullopt, 1},
      {"a second past the last picture", {5.9}, 8.0, 179, std::nullopt, 2},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case opens its own reader, so the counters and the kept pictures of one case can't
    // reach the next.
    base::Result<OpenedPictures> opened = open_picture_reader({"mp4", clip}, false);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(opened->reader);
    PictureReader& reader = *opened->reader;
    for (const double t : c.earlier)
      ASSERT_TRUE(reader.picture_at(t));
    // Taken after the earlier times, so that the difference below covers the last call alone. The
    // seek count has no such baseline and includes the earlier calls.
    const std::uint64_t reads = reader.reads();
    base::Result<VideoPicture> picture = reader.picture_at(c.at);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(counted_frame(*picture), c.frame);
    EXPECT_EQ(picture->layout, PictureLayout::Nv12);
    EXPECT_EQ(picture->plane0.size(), 64u * 36u);
    // Nv12 chroma has half the rows at the same row length, hence half the bytes of the luma
    // plane.
    EXPECT_EQ(picture->plane1.size(), 64u * 36u / 2u);
    if (c.reads) {
      EXPECT_EQ(reader.reads() - reads, *c.reads);
    }
    EXPECT_EQ(reader.seeks(), c.seeks);
  }
}

TEST(PictureReader, StepsFrameByFrameReadingAboutOneSampleEach) {
  const ::testing::TempFolder folder;
  base::Result<OpenedPictures> opened = open_picture_reader({"mp4", counted_clip(folder)}, false);
  ASSERT_TRUE(opened) << opened.error();
  PictureReader& reader = *opened->reader;
  // This call shows frame 30 and leaves frame 31 read ahead as next. Each step below then shows
  // the kept picture and reads one more, which makes exactly 30 reads for frames 31 to 60 and no
  // further seek.
  ASSERT_TRUE(reader.picture_at(1.0));
  const std::uint64_t reads = reader.reads();
  for (int frame = 31; frame < 61; ++frame) {
    base::Result<VideoPicture> picture = reader.picture_at(frame / 30.0);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(counted_frame(*picture), frame);
  }
  EXPECT_EQ(reader.reads() - reads, 30u);
  EXPECT_EQ(reader.seeks(), 1u);
}

TEST(PictureReader, OpensWhatEachMediaHas) {
  const ::testing::TempFolder folder;
  const base::Result<OpenedPictures> tone =
      open_picture_reader({"m4a", fixtures::stepped_track(folder)}, true);
  ASSERT_TRUE(tone) << tone.error();
  // Sound alone opens successfully but without a reader, so callers must test the reader before
  // using it. The frame interval is still set, to a thirtieth of a second.
  EXPECT_FALSE(tone->reader);
  EXPECT_FALSE(tone->media.picture);
  EXPECT_DOUBLE_EQ(tone->media.frame_interval, 1.0 / 30.0);
  EXPECT_TRUE(tone->media.has_audio());

  const base::Result<OpenedPictures> clip =
      open_picture_reader({"mp4", fixtures::stepped_clip(folder)}, false);
  ASSERT_TRUE(clip) << clip.error();
  ASSERT_TRUE(clip->reader);
  ASSERT_TRUE(clip->media.picture);
  EXPECT_EQ(clip->media.picture->visible_width, 64u);
  EXPECT_NEAR(clip->media.frame_interval, 0.1, 1e-9);
  EXPECT_TRUE(clip->media.has_audio());
  EXPECT_NEAR(clip->media.duration, 10.0, 0.1);

  std::filesystem::path broken = folder / "broken.mp4";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the open below.
  std::ofstream(broken) << "not a clip";
  EXPECT_FALSE(open_picture_reader({"mp4", broken}, false));
}

// Steps the player at virtual-clock seconds; answers the frame on its
// surface and how many pictures it was given.
struct ClockedPainter {
  std::shared_ptr<MediaPlayer> player;
  // An empty surface gives no value, which keeps it apart from frame 0.
  std::optional<int> paint(double seconds) {
    (void)player->paint_step(seconds);
    const std::shared_ptr<const SurfaceFrame> frame = player->surface()->current_frame();
    if (!frame) return std::nullopt;
    return counted_frame(frame->picture);
  }
};

TEST(ClockedPlayer, DecodesTheFrameOfItsPositionOncePerFrame) {
  const ::testing::TempFolder folder;
  ClockedPainter painter{MediaPlayer::open({"mp4", counted_clip(folder)}, false, {})};
  EXPECT_EQ(painter.paint(0.0), 0);
  EXPECT_NEAR(painter.player->lock().duration.value_or(0.0), 6.0, 0.05);

  painter.player->command(PlayerCommand::seek(1.0));
  // The clock still reads 0, so the new picture comes from the seek: 1.0 s * 30 = frame 30.
  EXPECT_EQ(painter.paint(0.0), 30);
  // Painting again at an unchanged position must leave this counter as it is; the frame number
  // alone wouldn't show a second decode.
  const std::uint64_t presented = painter.player->lock().presented;
  EXPECT_EQ(painter.paint(0.0), 30);
  EXPECT_EQ(painter.player->lock().presented, presented) << "the same frame decoded twice";

  painter.player->command(PlayerCommand::play());
  // The first paint after play ties clock 10.0 to position 1.0, however far the clock has moved
  // meanwhile. Half a second later the position is 1.5 s, which is frame 45.
  EXPECT_EQ(painter.paint(10.0), 30) << "playing starts from the position";
  EXPECT_EQ(painter.paint(10.5), 45);
  EXPECT_EQ(painter.player->paint_step(10.5).wants_frames, true);

  // The target is far beyond the six seconds and is lowered to the duration, where no new picture
  // starts, so the last one is shown.
  painter.player->command(PlayerCommand::seek(100.0));
  EXPECT_EQ(painter.paint(11.0), 179) << "the duration shows the last frame";
}

TEST(ClockedPlayer, AFailedOpenShowsTheGreyPlaceholderOnce) {
  const ::testing::TempFolder folder;
  std::filesystem::path broken = folder / "broken.mp4";
  std::ofstream(broken) << "not a clip";
  // The open returns a player even for a broken clip; the failure is looked for in the status
  // after the first paint step.
  std::shared_ptr<MediaPlayer> player = MediaPlayer::open({"mp4", broken}, false, {});
  const PaintReport report = player->paint_step(0.0);
  EXPECT_FALSE(report.wants_frames);
  ASSERT_TRUE(player->status());
  const std::shared_ptr<const SurfaceFrame> frame = player->surface()->current_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->sequence, UINT64_MAX);
  EXPECT_EQ(frame->width, 32u);
  EXPECT_EQ(frame->picture.layout, PictureLayout::Bgra);
  // In Bgra byte 0 is blue and byte 3 is alpha, so the last check makes sure the placeholder is
  // opaque.
  EXPECT_EQ(frame->picture.plane0.at(0), 0x46);
  EXPECT_EQ(frame->picture.plane0.at(3), 0xff);
  (void)player->paint_step(1.0);
  // This compares pointers, so a second step that published a new but equal placeholder would
  // fail.
  EXPECT_EQ(player->surface()->current_frame(), frame);
}

}  // namespace
}  // namespace tarn
