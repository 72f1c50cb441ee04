#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "tarn-core/native_surface.h"
#include "tarn-media/presenter.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr double kInterval = 1.0 / 30.0;

VideoPicture tiny_picture(std::uint8_t grey) {
  return VideoPicture{{grey, grey, grey, grey}, {128, 128}, 2, 2, YuvMatrix::Bt601, 1,
                      PictureLayout::Nv12};
}

// A presenter playing from `clock` with a scripted decoder link, a
// 10 s clip of 30 pictures a second and its model.
struct PresentationStage {
  explicit PresentationStage(double clock_at) {
    MediaInfo media;
    media.picture = VideoInfo{};
    media.duration = 10.0;
    media.frame_interval = kInterval;
    presenter.decoder = link;
    presenter.decoder_media = media;
    presenter.state.state = PlayerState::Playing{Anchor{t0, clock_at, 1.0}};
    presenter.model_playing = true;
    presenter.last_rate = 1.0f;
    model.apply(PlayerCommand{PlayerCommand::Opened{media}});
    model.apply(PlayerCommand::play());
  }

  void queue(std::vector<double> times) {
    std::uint8_t grey = 16;
    for (double t : times)
      link->pictures.push_back(QueuedPicture{tiny_picture(grey++), t, presenter.generation});
  }
  bool step(MediaInstant now) { return presenter.frame_step(model, surface, now, now); }
  [[nodiscard]] bool playing() const {
    return std::holds_alternative<PlayerState::Playing>(presenter.state.state);
  }

  MediaInstant t0 = std::chrono::steady_clock::now();
  std::shared_ptr<DecoderControl> link = std::make_shared<DecoderControl>();
  Presenter presenter;
  PlayerModel model = PlayerModel::opened_as(false);
  NativeSurface surface{std::weak_ptr<SurfacePlayer>()};
};

// With the clock at 1.05 s the latest due picture goes on the surface,
// the late one before it is released unshown and the next stays queued;
// the player wakes when that one is due.
TEST(Presentation, TheLatestDuePictureIsShownAndTheLateOnesDropped) {
  PresentationStage stage(1.05);
  stage.queue({1.00, 1.033, 1.067});
  ASSERT_TRUE(stage.step(stage.t0));
  const std::shared_ptr<const SurfaceFrame> frame = stage.surface.current_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->picture.plane0[0], 17) << "the picture of 1.033 s";
  EXPECT_EQ(frame->sequence, 1u);
  EXPECT_EQ(stage.model.presented, 1u);
  EXPECT_DOUBLE_EQ(stage.model.position, 1.033);
  ASSERT_EQ(stage.link->pictures.size(), 1u);
  EXPECT_DOUBLE_EQ(stage.link->pictures.front().time, 1.067);
  ASSERT_TRUE(stage.presenter.next_wake);
  const auto due = std::chrono::duration<double>(*stage.presenter.next_wake - stage.t0).count();
  EXPECT_NEAR(due, 0.017, 1e-6);
}

// Pictures of an older generation never reach the surface.
TEST(Presentation, StalePicturesAreDropped) {
  PresentationStage stage(1.05);
  stage.link->pictures.push_back(
      QueuedPicture{tiny_picture(99), 1.0, stage.presenter.generation + 1});
  stage.queue({1.02});
  (void)stage.step(stage.t0);
  ASSERT_TRUE(stage.surface.current_frame());
  EXPECT_EQ(stage.surface.current_frame()->picture.plane0[0], 16);
}

// A clock more than two intervals and 0.1 s past the last picture, with
// nothing queued, sends the player back to buffering at the next one.
TEST(Presentation, AClockAheadOfTheDecoderStarves) {
  struct Case {
    double clock;
    bool starves;
  };
  for (const Case c : {Case{0.2, true}, Case{0.1, false}}) {
    SCOPED_TRACE(c.clock);
    PresentationStage stage(c.clock);
    stage.presenter.current_picture = 0.0;
    (void)stage.step(stage.t0);
    EXPECT_EQ(!stage.playing(), c.starves);
    if (c.starves) {
      const auto* buffering = std::get_if<PlayerState::Buffering>(&stage.presenter.state.state);
      ASSERT_NE(buffering, nullptr);
      EXPECT_DOUBLE_EQ(buffering->at, kInterval);
    }
  }
}

// The end comes from the decoder's end mark and the clock passing the
// lap's end: a looping model restarts at 0, another one ends once.
TEST(Presentation, TheEndNeedsTheMarkAndTheClock) {
  struct Case {
    double clock;
    bool ended_mark;
    bool looping;
    bool ends;
  };
  for (const Case c : {Case{10.02, true, false, true}, Case{10.02, true, true, false},
                       Case{9.995, true, false, false}, Case{10.5, false, false, false}}) {
    SCOPED_TRACE(testing::Message()
                 << c.clock << " mark " << c.ended_mark << " loop " << c.looping);
    PresentationStage stage(c.clock);
    stage.model.looping = c.looping;
    stage.presenter.current_picture = 9.98;
    if (c.ended_mark) stage.link->ended = stage.presenter.generation;
    const std::uint64_t version = stage.model.version;
    (void)stage.step(stage.t0);
    EXPECT_EQ(stage.model.ended(), c.ends);
    EXPECT_EQ(stage.model.version, version + (c.ends ? 1 : 0));
    if (c.ends) {
      EXPECT_TRUE(std::holds_alternative<PlayerState::Ended>(stage.presenter.state.state));
    }
    if (c.looping) {
      EXPECT_EQ(stage.model.pending_seek, 0.0);
      EXPECT_EQ(stage.model.position, 0.0);
    }
  }
}

// After a 300 ms stall a silent clock restarts from the picture on the
// surface; an audible one keeps the sound's time.
TEST(Presentation, ALongGapRebasesOnlyASilentClock) {
  for (const bool muted : {true, false}) {
    SCOPED_TRACE(muted);
    PresentationStage stage(2.0);
    stage.presenter.decoder_media->audio = AudioFormat{48000, 2};
    stage.model.muted = muted;
    stage.presenter.current_picture = 2.0;
    stage.presenter.last_step = stage.t0;
    // A picture waits: the clock ahead of it does not starve.
    stage.queue({2.29});
    const MediaInstant later = stage.t0 + 300ms;
    (void)stage.step(later);
    const auto& playing = std::get<PlayerState::Playing>(stage.presenter.state.state);
    if (muted) {
      EXPECT_EQ(playing.clock.at, later);
      EXPECT_DOUBLE_EQ(playing.clock.pos, 2.0 + present_lead());
    } else {
      EXPECT_EQ(playing.clock.at, stage.t0);
      EXPECT_DOUBLE_EQ(playing.clock.pos, 2.0);
    }
  }
}

// A picture of the next lap bumps the model's version once.
TEST(Presentation, ALoopLapBumpsTheVersion) {
  PresentationStage stage(10.02);
  stage.model.looping = true;
  stage.presenter.current_picture = 9.98;
  stage.queue({10.0});
  const std::uint64_t version = stage.model.version;
  (void)stage.step(stage.t0);
  EXPECT_EQ(stage.model.version, version + 1);
  EXPECT_DOUBLE_EQ(stage.model.position, 0.0);
}

}  // namespace
}  // namespace tarn
