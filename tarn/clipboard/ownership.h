#pragma once

// What the clipboard thread remembers of its own copies, and how it
// handles each job: a sensitive copy is cleared when its time is up or
// when asked, but only while the clipboard still holds that very copy.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/siphash.h"
#include "tarn/clipboard/clipboard_job.h"
#include "tarn/clipboard/native.h"

namespace tarn {

enum class OwnershipState : std::uint8_t { Idle, Owned };

struct ClipboardOwnership {
  OwnershipState state = OwnershipState::Idle;
  std::uint64_t seq = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::optional<WakeWords> notify;
  std::uint64_t text_hash = 0;
  std::uint32_t write_id = 0;
  std::optional<std::chrono::steady_clock::time_point> tick_deadline;
  std::uint32_t tick_write_id = 0;
  base::SipKey hash_key{};
  std::uint32_t write_counter = 0;
};

// A record with a fresh random hash key.
[[nodiscard]] ClipboardOwnership new_clipboard_ownership();

// Accepts a PNG whose header says 1 to 2^26 pixels within 32 MiB of bytes.
[[nodiscard]] std::optional<ClipboardImage> png_image_from_bytes(std::vector<std::uint8_t> bytes);

// The reply a read gives: none for an editor's paste with nothing read;
// its HTML sanitised.
[[nodiscard]] std::optional<PasteReply> build_paste_reply(PasteRequest request,
                                                          std::optional<PasteContent> read);
void sanitize_reply_html(PasteContent& content);

void native_clipboard_job(ClipboardOwnership& record, NativeClipboard& native,
                          clipboard::ClipboardJob job);
void native_ownership_tick(ClipboardOwnership& record, NativeClipboard& native,
                           std::chrono::steady_clock::time_point now);
void native_clear_if_ours(ClipboardOwnership& record, NativeClipboard& native);
[[nodiscard]] bool native_still_ours(const ClipboardOwnership& record, NativeClipboard& native);

}  // namespace tarn
