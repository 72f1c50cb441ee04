/*
 * Remembers what was last put on the clipboard, so that a timed copy can be cleared later without
 * destroying something copied since. A write goes to the back end first; then the back end's
 * sequence number and a keyed hash of the text are recorded, and later steps compare both before
 * they clear. The same record separately holds the pills of an untimed HTML copy, by which a later
 * read is recognised as our own. The tick must run regularly, as it enforces the deadline and
 * notices that the clipboard changed hands. Nothing here locks, so a record belongs to one thread
 * at a time.
 */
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
// 2^26 is 67,108,864 pixels: 8192 by 8192 just passes, 8193 by 8192 does not.
constexpr std::uint64_t kPngPixels = std::uint64_t{1} << 26;

// The key is the record's own, so hashes compare only within one record. Keeping the hash means
// the record need not hold the secret text itself.
std::uint64_t text_hash(const ClipboardOwnership& record, std::string_view text) {
  return base::sip_hash_1_3(
      record.hash_key, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The tracked copy ends: the record is idle again, and the copy's writer
// hears why, its window woken.
void end_tracked(ClipboardOwnership& record, CopyEndReason reason) {
  // An idle record has nothing to report, so a copy's end is told once however often this is
  // called.
  if (record.state == OwnershipState::Idle) return;
  record.state = OwnershipState::Idle;
  record.deadline.reset();
  // The slot is gone when the writer no longer holds it; the window is still woken.
  if (const std::shared_ptr<ReplySlot> outcome = std::exchange(record.outcome, {}).lock())
    apply_copy_status(*outcome, copy_status::Ended{reason});
  if (std::optional<WakeWords> words = std::exchange(record.notify, std::nullopt))
    notify_window(*words);
}

// The old sequence and hash stay behind, but they are read only while the state is Held.
void drop_pills(ClipboardOwnership& record) {
  record.pills_state = PillsState::None;
  record.pills.clear();
}

// Whether the clipboard let go of the tracked copy.
bool clear_tracked(ClipboardOwnership& record, ClipboardBackend& backend) {
  // A clear that reports success is still checked: the copy counts as gone only once the
  // still-ours test fails.
  if (!backend.clear() || still_ours(record, backend)) return false;
  drop_pills(record);
  return true;
}

// A rich copy's pills are held so that pasting it back keeps them; a timed
// copy is a secret and holds none.
void hold_pills(ClipboardOwnership& record, ClipboardBackend& backend,
                const ClipboardContent& content) {
  // Done before the early returns, so that a plain or timed write also forgets the pills of the
  // copy it replaced.
  drop_pills(record);
  if (content.clear_after || !content.html) return;
  record.pills = copied_pills(*content.html, content.text);
  if (record.pills.empty()) return;
  record.pills_state = PillsState::Held;
  // Taken after the write, which itself moves the sequence; an earlier number would not match.
  record.pills_seq = backend.sequence();
  record.pills_hash = text_hash(record, content.text);
}

// Whether a reply is the record's rich copy, pills and text unchanged.
bool own_rich_copy(const ClipboardOwnership& record, ClipboardBackend& backend,
                   const PasteContent& content) {
  if (record.pills_state == PillsState::None || backend.sequence() != record.pills_seq)
    return false;
  // The reply's HTML is already sanitised here, while the held pills came from the HTML as
  // written, so sanitising must keep whatever copied_pills reads. A reply without HTML cannot
  // match, because held pills are never empty.
  const std::vector<CopiedPill> pills =
      content.html ? copied_pills(*content.html, content.text) : std::vector<CopiedPill>{};
  return pills == record.pills && text_hash(record, content.text) == record.pills_hash;
}

std::optional<Clock::time_point> deadline_after(Clock::time_point now,
                                                std::chrono::nanoseconds after) {
  // Comparing with the time left on the clock avoids overflowing the sum. Without a deadline the
  // copy is still tracked, but no timer clears it.
  if (after.count() < 0 || after > Clock::time_point::max() - now) return std::nullopt;
  return now + std::chrono::duration_cast<Clock::duration>(after);
}

void write_job(ClipboardOwnership& record, ClipboardBackend& backend, clipboard::job::Write job) {
  const std::shared_ptr<ReplySlot> outcome = job.content.outcome;
  // A copy withdrawn before it was made is never made.
  if (outcome && copy_cancelled(*outcome)) return;
  // On failure the record is left alone: it still describes the earlier copy, and the sequence
  // will tell whether that one survived.
  if (base::Result<void> written = backend.write(job.content); !written) {
    if (outcome) apply_copy_status(*outcome, copy_status::Failed{written.error()});
    if (job.wake) notify_window(*job.wake);
    return;
  }
  // The new content has replaced any earlier tracked copy. This must come before the fields below
  // are set, as it empties deadline, notify and outcome.
  end_tracked(record, CopyEndReason::NotCleared);
  hold_pills(record, backend, job.content);
  // A timed copy is a secret: it is tracked and cleared in time whether or
  // not its writer asked to hear how it fared.
  if (!job.content.clear_after) return;
  record.state = OwnershipState::Owned;
  record.seq = backend.sequence();
  record.deadline = deadline_after(Clock::now(), *job.content.clear_after);
  record.notify = std::move(job.wake);
  // Set before the withdrawal check at the end, since clear_if_ours ignores an outcome that is not
  // the tracked one.
  record.outcome = outcome;
  record.text_hash = text_hash(record, job.content.text);
  record.write_id = ++record.write_counter;
  // end_tracked does not reset this timer, so it can outlast its copy; the tick then finds the
  // record idle and ignores it.
  record.tick_deadline = record.deadline;
  record.tick_write_id = record.write_id;
  if (!outcome) return;
  apply_copy_status(*outcome, copy_status::Written{});
  // Withdrawn while it was being written.
  if (copy_cancelled(*outcome)) clear_if_ours(record, backend, outcome);
}

void read_job(const ClipboardOwnership& record, ClipboardBackend& backend,
              clipboard::job::Read job) {
  std::optional<PasteReply> reply = clipboard_read(record, backend, std::move(job.request));
  if (!reply) return;
  // The wake follows a successful send, so a woken window finds its reply waiting. The last test
  // covers an optional that holds an empty function.
  if (job.reply.send(std::move(*reply)) && job.wake && *job.wake) (*job.wake)();
}

}  // namespace

ClipboardOwnership new_clipboard_ownership() {
  ClipboardOwnership record;
  std::array<std::byte, 16> key{};
  os::random_bytes(key);
  // The 16 random bytes fill the two key halves in host byte order, which need not be portable as
  // the hashes stay with this record.
  std::memcpy(&record.hash_key.k0, key.data(), 8);
  std::memcpy(&record.hash_key.k1, key.data() + 8, 8);
  return record;
}

std::optional<ClipboardImage> png_image_from_bytes(std::vector<std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes reach the end of the height: 8 of signature, 4 of length, 4 of type, 4 of width and 4
  // of height. This keeps every read below in bounds. The image data itself is not decoded.
  if (bytes.size() < 24 || bytes.size() > kPngLimit) return std::nullopt;
  if (std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
  if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
  };
  // PNG numbers are big-endian: the bytes 0, 0, 1, 0 give 256.
  const std::uint32_t width = be32(16);
  const std::uint32_t height = be32(20);
  // The product is taken in 64 bits, as 65536 by 65536 would wrap to 0 in 32.
  if (width == 0 || height == 0 || std::uint64_t{width} * height > kPngPixels) return std::nullopt;
  return ClipboardImage{std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), width,
                        height};
}

void sanitize_reply_html(PasteContent& content) {
  if (!content.html) return;
  std::string clean = clipboard_html::sanitize_pasted_html(*content.html);
  // The original is wiped, not just freed, once the sanitiser has read it.
  base::wipe_secret_buffer(*content.html);
  content.html = std::move(clean);
}

std::optional<PasteReply> build_paste_reply(PasteRequest request,
                                            std::optional<PasteContent> read) {
  // Other requests get a reply with empty content, so the asker learns that nothing was found.
  if (!read && std::holds_alternative<paste_request::ForEditor>(request)) return std::nullopt;
  PasteReply reply{read ? std::move(*read) : PasteContent{}, std::move(request)};
  sanitize_reply_html(reply.content);
  return reply;
}

std::optional<PasteReply> clipboard_read(const ClipboardOwnership& record,
                                         ClipboardBackend& backend, PasteRequest request) {
  // The mode is taken from the request before the next line moves it away.
  std::optional<PasteContent> read = backend.read(paste_request_mode(request));
  std::optional<PasteReply> reply = build_paste_reply(std::move(request), std::move(read));
  if (reply) reply->content.own = own_rich_copy(record, backend, reply->content);
  return reply;
}

bool still_ours(const ClipboardOwnership& record, ClipboardBackend& backend) {
  // The sequence comes first, so a clipboard known to have changed is not read at all. Text that
  // cannot be read counts as not ours, which leaves the clipboard alone.
  if (record.state != OwnershipState::Owned || record.seq != backend.sequence()) return false;
  std::optional<std::string> text = backend.current_text();
  if (!text) return false;
  const bool same = text_hash(record, *text) == record.text_hash;
  // The text read back may be the secret itself.
  base::wipe_secret_buffer(*text);
  return same;
}

void clear_if_ours(ClipboardOwnership& record, ClipboardBackend& backend,
                   const std::shared_ptr<ReplySlot>& outcome) {
  if (record.state == OwnershipState::Idle) return;
  if (outcome) {
    // A request about an earlier copy must not clear a newer one. A tracked outcome that has
    // expired locks to null and matches nothing.
    if (record.outcome.lock() != outcome) return;
    if (copy_permits_clearing(*outcome)) {
      // A copy the clipboard no longer holds, or one it keeps despite the
      // clear, ends when the tick sees the clipboard change.
      if (still_ours(record, backend) && clear_tracked(record, backend))
        end_tracked(record, CopyEndReason::Cleared);
      return;
    }
  }
  if (!still_ours(record, backend)) {
    end_tracked(record, CopyEndReason::NotCleared);
    return;
  }
  // A failed clear on this path is not tried again: the tracking ends and the writer hears of the
  // failure.
  end_tracked(record,
              clear_tracked(record, backend) ? CopyEndReason::Cleared : CopyEndReason::ClearFailed);
}

void ownership_tick(ClipboardOwnership& record, ClipboardBackend& backend, Clock::time_point now) {
  if (record.pills_state == PillsState::Held && record.pills_seq != backend.sequence())
    drop_pills(record);
  // The clear comes with the first tick at or after the deadline: for one due at 30 s, a tick at
  // 29.9 s does nothing and one at 30.15 s clears.
  if (record.tick_deadline && now >= *record.tick_deadline) {
    record.tick_deadline.reset();
    if (record.state != OwnershipState::Idle && record.tick_write_id == record.write_id) {
      clear_if_ours(record, backend);
      return;
    }
  }
  // A clipboard that changed ends the tracking early, so the writer need not wait for the deadline
  // to hear of it.
  if (record.state == OwnershipState::Owned && record.seq != backend.sequence())
    end_tracked(record, CopyEndReason::NotCleared);
}

void clipboard_job(ClipboardOwnership& record, ClipboardBackend& backend,
                   clipboard::ClipboardJob job) {
  std::visit(
      [&](auto&& j) {
        using J = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<J, clipboard::job::Write>) {
          write_job(record, backend, std::move(j));
        } else if constexpr (std::is_same_v<J, clipboard::job::ClearIfOurs>) {
          // Without an outcome, whichever copy is tracked is meant.
          if (!j.outcome) {
            clear_if_ours(record, backend);
          } else if (const std::shared_ptr<ReplySlot> outcome = j.outcome->lock()) {
            // An outcome already gone names no copy any more.
            clear_if_ours(record, backend, outcome);
          }
        } else if constexpr (std::is_same_v<J, clipboard::job::Read>) {
          read_job(record, backend, std::move(j));
        }
      },
      std::move(job));
}

}  // namespace tarn
