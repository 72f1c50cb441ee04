#pragma once

// The system clipboard on X11, as the clipboard thread reaches it: the
// CLIPBOARD selection on the thread's own connection. Only that thread
// calls these.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/wsys/x_selection.h"
#include "tarn/clipboard/ownership.h"
#include "tarn/states/clipboard_content.h"

namespace tarn {

// The failure texts of writes and clears.
namespace clipboard_error {
inline constexpr std::string_view kNotAvailable =
    "The clipboard contents were not available in the requested format or the clipboard is "
    "empty.";
inline constexpr std::string_view kNotSupported =
    "The selected clipboard is not supported with the current system configuration.";
inline constexpr std::string_view kConversion =
    "The image or the text that was about the be transferred to/from the clipboard could not be "
    "converted to the appropriate format.";
[[nodiscard]] std::string other(std::string_view description);
}  // namespace clipboard_error

// The limits of what a read keeps.
inline constexpr std::size_t kPastedHtmlLimit = 4 * 1024 * 1024;
inline constexpr std::uint64_t kPastedImagePixels = 67'108'864;

// The clipboard thread's hold on the display; without one every write
// and clear fails as not supported and every read finds nothing.
struct NativeClipboard {
  std::unique_ptr<wsys::XSelection> x;
  // What this thread offers while it owns the selection: a read then
  // answers from it.
  std::optional<ClipboardContent> offered;
};

[[nodiscard]] NativeClipboard open_native_clipboard();

// The targets a content offers, by its fields, first match wins: a
// sensitive text alone with the password-manager hint; a file list; an
// image that decodes; text with HTML; text.
[[nodiscard]] base::Result<std::vector<wsys::SelectionTarget>> clipboard_offer(
    const ClipboardContent& content);

[[nodiscard]] base::Result<void> write_clipboard(NativeClipboard& native,
                                                 const ClipboardContent& content);
[[nodiscard]] std::optional<PasteContent> read_clipboard(NativeClipboard& native, PasteMode mode);
[[nodiscard]] std::optional<std::string> read_clipboard_text(NativeClipboard& native);
[[nodiscard]] std::optional<PasteContent> read_clipboard_for_paste(NativeClipboard& native,
                                                                   bool include_media);
[[nodiscard]] std::optional<std::string> read_clipboard_html(NativeClipboard& native);
[[nodiscard]] base::Result<void> clear_clipboard(NativeClipboard& native);
// Moved by this thread's writes and clears and by every loss of the
// selection.
[[nodiscard]] std::uint64_t clipboard_sequence(const NativeClipboard& native);

// The system clipboard as the ownership steps see it.
class NativeBackend final : public ClipboardBackend {
 public:
  explicit NativeBackend(NativeClipboard& native) : native_(native) {}
  [[nodiscard]] std::uint64_t sequence() const override { return clipboard_sequence(native_); }
  [[nodiscard]] std::optional<std::string> current_text() override {
    return read_clipboard_text(native_);
  }
  base::Result<void> write(const ClipboardContent& content) override {
    return write_clipboard(native_, content);
  }
  base::Result<void> clear() override { return clear_clipboard(native_); }
  [[nodiscard]] std::optional<PasteContent> read(PasteMode mode) override {
    return read_clipboard(native_, mode);
  }

 private:
  NativeClipboard& native_;
};

void native_clipboard_job(ClipboardOwnership& record, NativeClipboard& native,
                          clipboard::ClipboardJob job);
void native_ownership_tick(ClipboardOwnership& record, NativeClipboard& native,
                           std::chrono::steady_clock::time_point now);
void native_clear_if_ours(ClipboardOwnership& record, NativeClipboard& native);

}  // namespace tarn
