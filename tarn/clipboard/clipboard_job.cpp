/*
 * Picks how much a paste reads and wakes a window; an unset flag or an empty wake function is
 * skipped.
 */
#include "tarn/clipboard/clipboard_job.h"

namespace tarn {

PasteMode paste_request_mode(const PasteRequest& request) {
  if (const auto* editor = std::get_if<paste_request::ForEditor>(&request)) return editor->mode;
  return PasteMode::Media;
}

void notify_window(const WakeWords& words) {
  if (words.flag) words.flag->store(true);
  if (words.wake && *words.wake) (*words.wake)();
}

}  // namespace tarn
