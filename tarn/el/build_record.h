#pragma once

// What a view build may read of the window it builds for. The frame sets the
// record around each view build and puts the previous one back; a build
// outside a window frame reads the defaults.

#include <cstdint>

namespace tarn::el {

// When a window shows its scroll bars.
enum class ScrollBarMode : std::uint8_t { Automatic = 0, WhenScrolling = 1, Always = 2 };

struct BuildRecord {
  // A window frame is being built.
  bool window_frame = false;
  // The system hides idle scroll bars.
  bool hide_when_idle = false;
  // A press on a scroll bar's track jumps to the spot rather than paging.
  bool jump_to_clicked_spot = false;
  ScrollBarMode scroll_bar_mode = ScrollBarMode::Automatic;
  // Tells the windows of the thread apart; 0 outside a window.
  std::uint64_t window_id = 0;
  // The window blends in sRGB encoding, so colours that the view
  // composites itself are blended on encoded channels.
  bool blend_in_srgb = false;
};

[[nodiscard]] const BuildRecord& build_record();

// Sets the thread's build record for one build and puts the previous one
// back afterwards, also when the build unwinds.
class BuildRecordScope {
 public:
  explicit BuildRecordScope(const BuildRecord& context);
  BuildRecordScope(const BuildRecordScope&) = delete;
  BuildRecordScope& operator=(const BuildRecordScope&) = delete;
  ~BuildRecordScope();

 private:
  BuildRecord previous_;
};

}  // namespace tarn::el
