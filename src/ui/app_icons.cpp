/*
 * Defines the application's icons as inline SVG path markup, each with a unique name and a size of
 * 16. The shapes use currentColor for stroke or fill, so one source serves different inks: the
 * button code passes one of these records in and sets the colour on the element that shows it.
 * all() gathers the same objects by address, without copying them, for code that needs to go
 * through the whole set.
 */
#include "src/ui/app_icons.h"

namespace morvex::icons {

const tarn::icon::IconSource kChevronLeft{
    "app-chevron-left",
    R"(<path d="M10 3.6 5.4 8 10 12.4" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)",
    16.0f};
// kChevronLeft mirrored about x = 8: 10 becomes 6 and 5.4 becomes 10.6. Change the two together to
// keep them a pair.
const tarn::icon::IconSource kChevronRight{
    "app-chevron-right",
    R"(<path d="M6 3.6 10.6 8 6 12.4" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)",
    16.0f};
const tarn::icon::IconSource kBack{
    "app-back",
    R"(<path d="M2.8 8 7.2 4.6v6.8Z" fill="currentColor"/><path d="M7.6 8 12 4.6v6.8Z" fill="currentColor"/>)",
    16.0f};
const tarn::icon::IconSource kPlay{
    "app-play", R"(<path d="M5.4 3.4 12.6 8 5.4 12.6Z" fill="currentColor"/>)", 16.0f};
const tarn::icon::IconSource kPause{
    "app-pause",
    R"(<rect x="5" y="3.6" width="2.4" height="8.8" rx="0.6" fill="currentColor"/><rect x="8.6" y="3.6" width="2.4" height="8.8" rx="0.6" fill="currentColor"/>)",
    16.0f};
// kBack mirrored about x = 8, so its 2.8 becomes 13.2.
const tarn::icon::IconSource kForward{
    "app-forward",
    R"(<path d="M13.2 8 8.8 4.6v6.8Z" fill="currentColor"/><path d="M8.4 8 4 4.6v6.8Z" fill="currentColor"/>)",
    16.0f};
const tarn::icon::IconSource kVolume{
    "app-volume",
    R"(<path d="M2.8 6.2h2.2L8 3.6v8.8L5 9.8H2.8Z" fill="currentColor"/><path d="M10.2 5.6a3.4 3.4 0 0 1 0 4.8" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/><path d="M12 3.8a5.8 5.8 0 0 1 0 8.4" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/>)",
    16.0f};
// The speaker path is the same as in kVolume, so swapping the two icons changes only the marks to
// its right.
const tarn::icon::IconSource kVolumeOff{
    "app-volume-off",
    R"(<path d="M2.8 6.2h2.2L8 3.6v8.8L5 9.8H2.8Z" fill="currentColor"/><path d="M10.4 6 13.8 9.4M13.8 6 10.4 9.4" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/>)",
    16.0f};
const tarn::icon::IconSource kShare{
    "app-share",
    R"(<path d="M8 9.4V2.4" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"/><path d="M5.3 4.7 8 2l2.7 2.7" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/><path d="M5.7 6.9H4.8c-1 0-1.8.8-1.8 1.8v3.5c0 1 .8 1.8 1.8 1.8h6.4c1 0 1.8-.8 1.8-1.8V8.7c0-1-.8-1.8-1.8-1.8h-.9" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"/>)",
    16.0f};
const tarn::icon::IconSource kDots{
    "app-dots",
    R"(<circle cx="8" cy="3.6" r="1.7" fill="currentColor"/><circle cx="8" cy="8" r="1.7" fill="currentColor"/><circle cx="8" cy="12.4" r="1.7" fill="currentColor"/>)",
    16.0f};

// The size, 10, is part of the type here and in the header. A new icon needs both raised and its
// address added below; a size raised alone would leave a null pointer at the end.
const std::array<const tarn::icon::IconSource*, 10>& all() {
  static const std::array<const tarn::icon::IconSource*, 10> list = {
      &kChevronLeft, &kChevronRight, &kBack,      &kPlay,  &kPause,
      &kForward,     &kVolume,       &kVolumeOff, &kShare, &kDots};
  return list;
}

}  // namespace morvex::icons
