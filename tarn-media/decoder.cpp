/*
 * Runs a detached thread that decodes one clip into a short queue of pictures and looks after its
 * sound output. `start_video_decoder` creates the shared `DecoderControl` where both sides meet:
 * seeks, switches and a heartbeat come in, while pictures, events and the ended generation go out.
 * After `open`, the loop repeats `pass`, which applies requests and then reads one sample, handles
 * the end or waits. The control's mutex is held through a pass except around sample reads, sound
 * switches, callbacks and the sleep.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "base/thread_name.h"
#include "tarn-core/trace.h"
#include "tarn-media/decoder_control.h"
#include "tarn-media/media_source.h"
#include "tarn-media/player_model.h"
#include "tarn-media/sound_output.h"
#include "tarn-media/video_log.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kQueuedPictures = 3;
// A decoder nobody looked after for this long, with no clock running,
// ends and lets the driver open the media again when it needs it.
constexpr auto kHeartbeatLimit = 3s;
constexpr auto kLongWait = 3s;
constexpr auto kShortWait = 2ms;

// The decoder thread's own state.
class Decoder {
 public:
  Decoder(std::shared_ptr<DecoderControl> control, DecoderArgs args)
      : control_(std::move(control)), args_(std::move(args)) {}

  // The lock lives inside `loop` and is released when that returns. `end_with` relies on this,
  // because `append` takes the same non-recursive mutex.
  void run() {
    base::Result<void> opened = open();
    if (!opened) return end_with(std::move(opened.error()));
    base::Result<void> looped = loop();
    if (!looped) end_with(std::move(looped.error()));
    sound_.reset();
    tracks_.reader.reset();
  }

 private:
  using Lock = std::unique_lock<std::mutex>;

  base::Result<void> open();
  base::Result<void> loop();
  // One pass with the mutex held; answers false when the decoder ends.
  base::Result<bool> pass(Lock& lock);
  base::Result<void> take_seek(Lock& lock);
  void follow_sound(Lock& lock);
  base::Result<void> read(Lock& lock);
  base::Result<void> reach_end(Lock& lock);
  // Releases queued pictures the running clock has left behind.
  void drop_superseded(const std::optional<Anchor>& anchor, Clock::time_point now);
  bool wait(Lock& lock, bool room, bool sound_full);
  // `position` is where a reader of the clip's own sound starts.
  void update_sound_output(bool wanted, double position);
  void resume_sound_at(double position);
  [[nodiscard]] double current_position() const;
  [[nodiscard]] bool has_picture() const { return tracks_.video.has_value(); }
  // True only for a sound-only player with a running output. A player with pictures has its sound
  // read elsewhere, so sound must not hold back the end of this reader.
  [[nodiscard]] bool reads_sound() const { return sound_ != nullptr && args_.audio_only; }
  void report_first_picture();

  // Call without the mutex. It is released again before the callback, so a callback that locks the
  // control doesn't deadlock.
  void append(DecoderEvent event) {
    {
      std::lock_guard lock(control_->mutex);
      control_->events.push_back(std::move(event));
    }
    notify();
  }
  void notify() {
    if (args_.notify) args_.notify();
  }
  void end_with(std::string message) {
    // A stopped player reads its interrupted call's text nowhere.
    if (control_->interrupt.load()) return;
    append(DecoderEvent{DecoderEvent::Failed{std::move(message)}});
  }

  // Declared first and so destroyed last: `open` gives the reader in `tracks_` a pointer to this
  // object's interrupt flag.
  std::shared_ptr<DecoderControl> control_;
  DecoderArgs args_;
  ReaderTracks tracks_;
  MediaInfo media_;
  std::unique_ptr<SoundOutput> sound_;
  // Number of the seek now being served. It stamps each queued picture and the reported end, and
  // changes only on this thread.
  std::uint32_t generation_ = 0;
  // Clip position, without loop offset, where reading began; earlier pictures are decoded but not
  // queued.
  double start_ = 0.0;
  // Added to clip times so that they keep rising over the rounds: in a 10 s clip, 2 s into the
  // second round is 12 s.
  double loop_offset_ = 0.0;
  // The pending flags stay true while the reader still owes samples of that kind; the end is
  // reached when both are false.
  bool video_pending_ = false;
  bool sound_pending_ = false;
  // Set when a sound-only clip is read to its end but may still be playing; `wait` then notifies
  // once more at `end_time_`.
  bool end_wait_ = false;
  // The sound switch last applied, whether or not an output started.
  bool sound_on_ = false;
  double end_time_ = 0.0;
  Clock::time_point last_seen_;
  std::chrono::microseconds opened_in_{0};
  bool first_picture_ = true;
};

// The path as a debug text: in double quotes, quotes and backslashes
// escaped.
std::string quoted(const std::string& path) {
  std::string out = "\"";
  for (const char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::int64_t microseconds_since(Clock::time_point from) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - from).count();
}

base::Result<void> Decoder::open() {
  const Clock::time_point began = Clock::now();
  trace_mark("video.open");
  trace_mark("video.mf");
  trace_mark("video.device");
  tracks_ = TRY(open_source_reader(args_.clip, args_.audio_only, true, &control_->interrupt));
  media_.picture = tracks_.video;
  media_.duration = tracks_.duration;
  // Without a video track the interval falls back to a thirtieth of a second.
  media_.frame_interval = tracks_.video ? tracks_.video->frame_duration : 1.0 / 30.0;
  media_.audio = tracks_.audio;
  generation_ = args_.generation;
  start_ = args_.start;
  video_pending_ = has_picture();
  end_time_ = media_.duration;
  if (args_.start > 0.0) TRY(seek_reader(*tracks_.reader, args_.start));
  update_sound_output(args_.sound_wanted, args_.start);
  trace_mark("video.opened");
  opened_in_ = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);
  if (video_log_level() >= VideoLogLevel::Changes)
    video_log("opened " + args_.clip.path.filename().string() + " with FFmpeg");
  // Appended before the loop starts, so the media facts are out before the first picture is
  // queued.
  append(DecoderEvent{DecoderEvent::Opened{media_}});
  return {};
}

void Decoder::update_sound_output(bool wanted, double position) {
  // Recorded even if no output starts; otherwise `follow_sound` would see a difference and try
  // again on every pass.
  sound_on_ = wanted;
  if (!media_.audio) return;
  if (!wanted) {
    sound_.reset();
  } else if (!sound_) {
    // A player with pictures takes its sound from a reader of its own,
    // which this decoder never feeds.
    std::optional<SoundReadJob> source;
    if (!args_.audio_only) source = SoundReadJob{args_.clip, position, media_.duration};
    base::Result<std::unique_ptr<SoundOutput>> started =
        SoundOutput::start(*media_.audio, args_.media_clock, std::move(source));
    if (started) {
      sound_ = std::move(*started);
    } else {
      std::fprintf(stderr, "tarn: no sound for the clip: %s\n", started.error().c_str());
    }
  }
  // Runs after a failed start as well: `reads_sound` is then false, the reader's audio is
  // deselected, and the end doesn't wait for sound that nobody reads.
  select_audio_stream(*tracks_.reader, reads_sound());
  sound_pending_ = reads_sound();
}

// Prefers the clock, then the oldest queued picture, then the place where reading began. Needs the
// mutex for the queue, and its answer includes the loop offset.
double Decoder::current_position() const {
  if (std::optional<Anchor> anchor = args_.media_clock->read())
    return anchor->position_at(Clock::now());
  if (!control_->pictures.empty()) return control_->pictures.front().time;
  return loop_offset_ + start_;
}

base::Result<void> Decoder::loop() {
  last_seen_ = Clock::now();
  Lock lock(control_->mutex);
  for (;;) {
    if (!TRY(pass(lock))) return {};
  }
}

// Each pass does at most one read, so a stop or a seek is noticed between samples.
base::Result<bool> Decoder::pass(Lock& lock) {
  if (control_->stop) return false;
  TRY(take_seek(lock));
  follow_sound(lock);
  drop_superseded(args_.media_clock->read(), Clock::now());
  const bool not_ended = !control_->ended || *control_->ended != generation_;
  // The picture limit counts only while video is still to come. Once it has ended, a full queue no
  // longer holds up reading.
  const bool room = control_->pictures.size() < kQueuedPictures || !video_pending_;
  const bool sound_full = sound_ != nullptr && sound_->queue_full();
  if (not_ended && !video_pending_ && !sound_pending_) {
    TRY(reach_end(lock));
    return true;
  }
  if (not_ended && room && (!sound_full || video_pending_)) {
    TRY(read(lock));
    if (!video_pending_ && !sound_pending_) TRY(reach_end(lock));
    return true;
  }
  return wait(lock, room, sound_full);
}

base::Result<void> Decoder::take_seek(Lock&) {
  // Taking the request out makes it apply once. Queue and end mark are cleared with it, since they
  // belong to the earlier generation.
  const std::optional<SeekRequest> request = std::exchange(control_->seek_request, std::nullopt);
  if (!request) return {};
  control_->pictures.clear();
  control_->ended.reset();
  generation_ = request->generation;
  TRY(seek_reader(*tracks_.reader, request->position));
  video_pending_ = has_picture();
  sound_pending_ = reads_sound();
  if (sound_) sound_->seek(request->position);
  end_wait_ = false;
  start_ = request->position;
  loop_offset_ = 0.0;
  return {};
}

void Decoder::follow_sound(Lock& lock) {
  const bool wanted = control_->sound_wanted;
  if (wanted != sound_on_ && media_.audio) {
    // Taken before unlocking, because it may read the picture queue.
    const double position = current_position();
    lock.unlock();
    update_sound_output(wanted, position);
    lock.lock();
    // A sound-only player read nothing while it was silent: its sound
    // goes on from where the clock stands.
    if (wanted && reads_sound()) resume_sound_at(position);
  }
  if (sound_) {
    sound_->set_volume(control_->volume);
    sound_->set_looping(control_->looping);
  }
}

void Decoder::resume_sound_at(double position) {
  if (!std::isfinite(position) || position < 0.0) position = 0.0;
  // Splits a running position into clip time and offset so that their sum stays the same: 25 s in
  // a 10 s clip is 5 s with an offset of 20 s.
  const double wrapped = media_.duration > 0.0 ? wrap_into(position, media_.duration) : position;
  if (!seek_reader(*tracks_.reader, wrapped)) return;
  control_->ended.reset();
  end_wait_ = false;
  start_ = wrapped;
  loop_offset_ = position - wrapped;
  sound_pending_ = true;
}

// Decodes with the mutex released so that the other side isn't held up. Every return path locks it
// again, as `pass` expects.
base::Result<void> Decoder::read(Lock& lock) {
  lock.unlock();
  base::Result<ReaderSample> read = read_sample(*tracks_.reader);
  if (!read) {
    lock.lock();
    return base::err(std::move(read.error()));
  }
  ReaderSample& sample = *read;
  if (sample.end_of_stream) {
    if (sample.stream == SampleStream::Video)
      video_pending_ = false;
    else
      sound_pending_ = false;
  }
  if (auto* frame = std::get_if<DecodedFrame>(&sample.content)) {
    if (!media_.picture) {
      lock.lock();
      return base::err("no video stream");
    }
    // A seek may land before the wanted position, so earlier pictures are skipped, with half a
    // frame of tolerance. At 30 frames a second and a start of 2.0 s, 1.99 s is kept and 1.967 s
    // is dropped.
    if (sample.time + 0.5 * media_.frame_interval >= start_) {
      base::Result<Nv12Frame> copied = copy_nv12_frame(*tracks_.reader, **frame, *media_.picture);
      if (!copied) {
        lock.lock();
        return base::err(std::move(copied.error()));
      }
      QueuedPicture picture{video_picture_of(std::move(*copied)), sample.time + loop_offset_, 0};
      if (first_picture_) report_first_picture();
      lock.lock();
      // A seek posted during the decoding hasn't changed `generation_` yet; this picture gets the
      // old number and the next `take_seek` clears it.
      picture.generation = generation_;
      const bool was_empty = control_->pictures.empty();
      control_->pictures.push_back(std::move(picture));
      // Only the step from empty to filled is announced; further pictures join a queue already
      // announced.
      if (was_empty) {
        lock.unlock();
        notify();
        lock.lock();
      }
      return {};
    }
  } else if (auto* samples = std::get_if<std::vector<float>>(&sample.content)) {
    if (sound_) sound_->push_sample(std::move(*samples), sample.time + loop_offset_, start_);
  }
  lock.lock();
  return {};
}

// FFmpeg decodes on the CPU and the pictures stay in memory: there is no
// texture pool, so every first picture reports a software decoder.
void Decoder::report_first_picture() {
  first_picture_ = false;
  trace_mark("video.first_frame");
  trace_mark_value("video.decoder", "software");
  trace_mark_value("video.pictures", "cpu");
  // The trace marks above come before this test, so they are set at every log level.
  if (video_log_level() < VideoLogLevel::Changes) return;
  video_log("File(" + quoted(args_.clip.path.string()) + ") opened in " +
            std::to_string(opened_in_.count()) + " us (FFmpeg), first picture decoded at " +
            std::to_string(microseconds_since(args_.requested_at)) +
            " us; software decoder, CPU pictures");
}

base::Result<void> Decoder::reach_end(Lock& lock) {
  // Looping needs a known duration, as it is what moves the next round's times forward.
  if (control_->looping && media_.duration > 0.0) {
    TRY(seek_reader(*tracks_.reader, 0.0));
    video_pending_ = has_picture();
    sound_pending_ = reads_sound();
    loop_offset_ += media_.duration;
    start_ = 0.0;
    return {};
  }
  control_->ended = generation_;
  if (args_.audio_only) {
    // Uses the running timeline: a 10 s clip ending its third round has an offset of 20 s and ends
    // at 30 s.
    end_time_ = media_.duration + loop_offset_;
    end_wait_ = true;
  }
  lock.unlock();
  notify();
  lock.lock();
  return {};
}

// A window that paints more slowly than the pictures change (a software
// GPU draws about two frames a second) takes only the newest due picture
// of a full queue, and the decoder would refill it behind the clock at
// every paint. A picture whose successor is already due would never be
// shown, so it makes room for one that will be.
void Decoder::drop_superseded(const std::optional<Anchor>& anchor, Clock::time_point now) {
  if (!anchor) return;
  const double position = anchor->position_at(now);
  std::deque<QueuedPicture>& queue = control_->pictures;
  // With pictures at 1.00, 1.03 and 1.07 s and the clock at 1.05 s, only the first goes. The
  // newest picture stays in any case.
  while (queue.size() >= 2 && queue[1].time <= position)
    queue.pop_front();
}

bool Decoder::wait(Lock& lock, bool room, bool sound_full) {
  const Clock::time_point now = Clock::now();
  const Clock::time_point last = control_->heartbeat.value_or(last_seen_);
  const std::optional<Anchor> anchor = args_.media_clock->read();
  // A sound-only player never restarts for a missing heartbeat; one with pictures is spared only
  // while it has an output and a clock reading.
  const bool clock_runs = args_.audio_only || (sound_ != nullptr && anchor);
  std::optional<Clock::time_point> deadline;
  if (end_wait_ && anchor) {
    if (std::optional<MediaInstant> due = anchor->instant_of(end_time_)) {
      if (*due <= now) {
        lock.unlock();
        notify();
        end_wait_ = false;
        lock.lock();
        return true;
      }
      deadline = *due;
    }
  }
  if (!clock_runs && now - last > kHeartbeatLimit) {
    control_->events.push_back(DecoderEvent{DecoderEvent::Restart{}});
    lock.unlock();
    notify();
    lock.lock();
    return false;
  }
  Clock::duration timeout = (room && sound_full) || (!room && sound_full)
                                ? Clock::duration(kShortWait)
                                : Clock::duration(kLongWait);
  // A full queue frees a place when its second picture falls due.
  if (!room && anchor) {
    // Without room the queue holds at least three pictures, and the mutex has been held since
    // `pass` counted them, so index 1 exists.
    if (std::optional<MediaInstant> due = anchor->instant_of(control_->pictures[1].time))
      deadline = deadline ? std::min(*deadline, *due) : *due;
  }
  // The extra millisecond puts the wake-up just past the due time: a picture due in 12 ms gives a
  // wait of 13 ms.
  if (deadline) timeout = std::min(timeout, *deadline - now + Clock::duration(1ms));
  // Read before the mutex is released, so a bump that falls between the unlock and the wait shows
  // as a value other than `seen`.
  const std::uint32_t seen = control_->wake.load();
  lock.unlock();
  control_->wake.wait(seen, std::chrono::ceil<std::chrono::milliseconds>(timeout));
  lock.lock();
  last_seen_ = std::max(last_seen_, last);
  return true;
}

}  // namespace

void DecoderControl::request_stop() {
  {
    std::lock_guard lock(mutex);
    stop = true;
    interrupt.store(true);
  }
  // Bumped after the flags are set, so a decoder woken by it finds `stop` already true on its next
  // pass.
  wake.bump();
}

std::shared_ptr<DecoderControl> start_video_decoder(DecoderArgs args) {
  auto control = std::make_shared<DecoderControl>();
  // These fields are filled before the thread exists and therefore need no lock. The first
  // heartbeat makes the restart limit count from here.
  control->sound_wanted = args.sound_wanted;
  control->volume = args.volume;
  control->heartbeat = Clock::now();
  control->looping = args.looping;
  try {
    std::thread([control, args = std::move(args)]() mutable {
      base::set_thread_name("tarn-video-decode");
      Decoder(std::move(control), std::move(args)).run();
    }).detach();
  } catch (const std::system_error&) {
    // No thread is running in this case, so the event can be added without the mutex. The caller
    // still gets a control and finds the failure among its events.
    control->events.push_back(
        DecoderEvent{DecoderEvent::Failed{"couldn't start a video decoder thread"}});
  }
  return control;
}

}  // namespace tarn
