#pragma once

// The sound of a clip with pictures, read apart from them: a thread
// "tarn-video-sound-read" keeps its output's queue about a second ahead,
// follows the output's refill requests as seeks and carries on into the
// next lap of a looping player, whose media times keep rising.

#include <memory>

#include "base/result.h"
#include "tarn-media/clip_source.h"
#include "tarn-media/media_info.h"

namespace tarn {

struct SoundQueue;

struct SoundReadJob {
  ResolvedClip::Local clip;
  double start = 0.0;   // media seconds, laps included
  double period = 0.0;  // the lap's length; 0 or less: no looping
};

// Starts the thread, which ends on its own (stop, failure); a thread that
// cannot start is the system's text.
[[nodiscard]] base::Result<void> spawn_sound_reader(SoundReadJob job,
                                                    std::shared_ptr<SoundQueue> queue,
                                                    AudioFormat format);

// The thread's work, on the calling thread: nothing once stopped, or why
// reading ended.
[[nodiscard]] base::Result<void> read_sound(const SoundReadJob& job, SoundQueue& queue,
                                            AudioFormat format);

}  // namespace tarn
