#include "tarn/clipboard/ownership.h"

#include <cstring>
#include <span>

#include "base/secret.h"
#include "platform/os/random.h"
#include "tarn/clipboard/html.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPngLimit = 32 * 1024 * 1024;
constexpr std::uint64_t kPngPixels = std::uint64_t{1} << 26;

std::uint64_t text_hash(const ClipboardOwnership& record, std::string_view text) {
  return base::sip_hash_1_3(
      record.hash_key, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The tracked copy ends: the record is idle again and the window that
// wrote it hears of it.
void end_tracked(ClipboardOwnership& record) {
  if (record.state == OwnershipState::Idle) return;
  record.state = OwnershipState::Idle;
  record.deadline.reset();
  if (std::optional<WakeWords> words = std::exchange(record.notify, std::nullopt))
    notify_window(*words);
}

void clear_now(ClipboardOwnership& record, NativeClipboard& native) {
  (void)clear_clipboard(native);
  end_tracked(record);
}

std::optional<Clock::time_point> deadline_after(Clock::time_point now,
                                                std::chrono::nanoseconds after) {
  if (after.count() < 0 || after > Clock::time_point::max() - now) return std::nullopt;
  return now + std::chrono::duration_cast<Clock::duration>(after);
}

void write_job(ClipboardOwnership& record, NativeClipboard& native, clipboard::job::Write job) {
  if (base::Result<void> written = write_clipboard(native, job.content); !written) {
    if (job.wake) notify_window(*job.wake);
    return;
  }
  end_tracked(record);
  if (!job.content.clear_after) return;
  record.state = OwnershipState::Owned;
  record.seq = clipboard_sequence(native);
  record.deadline = deadline_after(Clock::now(), *job.content.clear_after);
  record.notify = std::move(job.wake);
  record.text_hash = text_hash(record, job.content.text);
  record.write_id = ++record.write_counter;
  record.tick_deadline = record.deadline;
  record.tick_write_id = record.write_id;
}

void read_job(NativeClipboard& native, clipboard::job::Read job) {
  std::optional<PasteContent> read = read_clipboard(native, paste_request_mode(job.request));
  std::optional<PasteReply> reply = build_paste_reply(std::move(job.request), std::move(read));
  if (!reply) return;
  if (job.reply.send(std::move(*reply)) && job.wake && *job.wake) (*job.wake)();
}

}  // namespace

ClipboardOwnership new_clipboard_ownership() {
  ClipboardOwnership record;
  std::array<std::byte, 16> key{};
  os::random_bytes(key);
  std::memcpy(&record.hash_key.k0, key.data(), 8);
  std::memcpy(&record.hash_key.k1, key.data() + 8, 8);
  return record;
}

std::optional<ClipboardImage> png_image_from_bytes(std::vector<std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 24 || bytes.size() > kPngLimit) return std::nullopt;
  if (std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
  if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
  };
  const std::uint32_t width = be32(16);
  const std::uint32_t height = be32(20);
  if (width == 0 || height == 0 || std::uint64_t{width} * height > kPngPixels) return std::nullopt;
  return ClipboardImage{std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), width,
                        height};
}

void sanitize_reply_html(PasteContent& content) {
  if (!content.html) return;
  std::string clean = clipboard_html::sanitize_pasted_html(*content.html);
  base::wipe_secret_buffer(*content.html);
  content.html = std::move(clean);
}

std::optional<PasteReply> build_paste_reply(PasteRequest request,
                                            std::optional<PasteContent> read) {
  if (!read && std::holds_alternative<paste_request::ForEditor>(request)) return std::nullopt;
  PasteReply reply{read ? std::move(*read) : PasteContent{}, std::move(request)};
  sanitize_reply_html(reply.content);
  return reply;
}

bool native_still_ours(const ClipboardOwnership& record, NativeClipboard& native) {
  if (record.state != OwnershipState::Owned || record.seq != clipboard_sequence(native))
    return false;
  std::optional<std::string> text = read_clipboard_text(native);
  if (!text) return false;
  const bool same = text_hash(record, *text) == record.text_hash;
  base::wipe_secret_buffer(*text);
  return same;
}

void native_clear_if_ours(ClipboardOwnership& record, NativeClipboard& native) {
  if (record.state == OwnershipState::Idle) return;
  if (native_still_ours(record, native)) {
    clear_now(record, native);
  } else {
    end_tracked(record);
  }
}

void native_ownership_tick(ClipboardOwnership& record, NativeClipboard& native,
                           Clock::time_point now) {
  if (record.tick_deadline && now >= *record.tick_deadline) {
    record.tick_deadline.reset();
    if (record.state != OwnershipState::Idle && record.tick_write_id == record.write_id) {
      native_clear_if_ours(record, native);
      return;
    }
  }
  if (record.state == OwnershipState::Owned && record.seq != clipboard_sequence(native))
    end_tracked(record);
}

void native_clipboard_job(ClipboardOwnership& record, NativeClipboard& native,
                          clipboard::ClipboardJob job) {
  std::visit(
      [&](auto&& j) {
        using J = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<J, clipboard::job::Write>) {
          write_job(record, native, std::move(j));
        } else if constexpr (std::is_same_v<J, clipboard::job::ClearIfOurs>) {
          native_clear_if_ours(record, native);
        } else if constexpr (std::is_same_v<J, clipboard::job::Read>) {
          read_job(native, std::move(j));
        }
      },
      std::move(job));
}

}  // namespace tarn
