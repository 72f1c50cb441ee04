#pragma once

// What a clipboard back end remembers of its own copies, and how it handles
// each job: a sensitive copy is cleared when its time is up or when asked,
// but only while the clipboard still holds that very copy. The system
// clipboard and the memory clipboard handle jobs the same way.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "base/siphash.h"
#include "tarn/clipboard/clipboard_job.h"
#include "tarn/clipboard/copied_pills.h"

namespace tarn {

enum class OwnershipState : std::uint8_t { Idle, Owned };
enum class PillsState : std::uint8_t { None, Held };

struct ClipboardOwnership {
  OwnershipState state = OwnershipState::Idle;
  std::uint64_t seq = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::optional<WakeWords> notify;
  // The tracked copy's outcome; the record does not keep it alive.
  std::weak_ptr<ReplySlot> outcome;
  std::uint64_t text_hash = 0;
  std::uint32_t write_id = 0;
  // The pills of the last rich copy, while the clipboard still holds it.
  PillsState pills_state = PillsState::None;
  std::uint64_t pills_seq = 0;
  std::vector<CopiedPill> pills;
  std::uint64_t pills_hash = 0;
  std::optional<std::chrono::steady_clock::time_point> tick_deadline;
  std::uint32_t tick_write_id = 0;
  base::SipKey hash_key{};
  std::uint32_t write_counter = 0;
};

// A record with a fresh random hash key.
[[nodiscard]] ClipboardOwnership new_clipboard_ownership();

// What the ownership steps ask of a back end.
class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // Moved by the back end's own writes and clears and by every change
  // another program makes.
  [[nodiscard]] virtual std::uint64_t sequence() const = 0;
  // The text the clipboard holds now, for the still-ours test.
  [[nodiscard]] virtual std::optional<std::string> current_text() = 0;
  virtual base::Result<void> write(const ClipboardContent& content) = 0;
  virtual base::Result<void> clear() = 0;
  [[nodiscard]] virtual std::optional<PasteContent> read(PasteMode mode) = 0;
};

// Accepts a PNG whose header says 1 to 2^26 pixels within 32 MiB of bytes.
[[nodiscard]] std::optional<ClipboardImage> png_image_from_bytes(std::vector<std::uint8_t> bytes);

// The reply a read gives: none for an editor's paste with nothing read;
// its HTML sanitised.
[[nodiscard]] std::optional<PasteReply> build_paste_reply(PasteRequest request,
                                                          std::optional<PasteContent> read);
void sanitize_reply_html(PasteContent& content);

// Every job but Shutdown.
void clipboard_job(ClipboardOwnership& record, ClipboardBackend& backend,
                   clipboard::ClipboardJob job);
// A read's reply, marked `own` when it is the record's rich copy unchanged.
[[nodiscard]] std::optional<PasteReply> clipboard_read(const ClipboardOwnership& record,
                                                       ClipboardBackend& backend,
                                                       PasteRequest request);
void ownership_tick(ClipboardOwnership& record, ClipboardBackend& backend,
                    std::chrono::steady_clock::time_point now);
// Clears the tracked copy while the clipboard holds it. With an outcome,
// only when it is the tracked copy's and still written.
void clear_if_ours(ClipboardOwnership& record, ClipboardBackend& backend,
                   const std::shared_ptr<ReplySlot>& outcome = nullptr);
[[nodiscard]] bool still_ours(const ClipboardOwnership& record, ClipboardBackend& backend);

}  // namespace tarn
