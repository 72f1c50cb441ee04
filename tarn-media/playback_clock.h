#pragma once

// A player's clock, shared by its presenter and its sound thread: an
// optional anchor (none: the clock stands still) and a change counter the
// sound thread waits on.

#include <mutex>
#include <optional>

#include "base/futex_word.h"
#include "tarn-media/playback_state.h"

namespace tarn {

class PlaybackClock {
 public:
  [[nodiscard]] std::optional<Anchor> read() const {
    std::lock_guard lock(mutex_);
    return anchor_;
  }

  // Stores the anchor, then wakes every waiter.
  void write(std::optional<Anchor> anchor) {
    {
      std::lock_guard lock(mutex_);
      anchor_ = anchor;
    }
    changes_.bump();
  }

  // Moves the position of the anchor when it is still `seen`; the sound
  // thread's drift correction, which wakes nobody.
  void shift_if_unchanged(const Anchor& seen, double pos) {
    std::lock_guard lock(mutex_);
    if (anchor_ && *anchor_ == seen) anchor_->pos = pos;
  }

  [[nodiscard]] const base::FutexWord& changes() const { return changes_; }
  void wake() { changes_.bump(); }

 private:
  mutable std::mutex mutex_;
  std::optional<Anchor> anchor_;
  base::FutexWord changes_;
};

}  // namespace tarn
