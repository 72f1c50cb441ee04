/*
 * Serves clipboard jobs, reads and ownership checks from the fields of one struct. Each entry
 * point takes the struct's lock, wraps the struct in a backend that lives for that call, and
 * passes it with the ownership record to the shared ownership steps. Jobs and reads run a tick at
 * the current time before their own step. The lock is not recursive, so nothing called under it
 * may enter these functions again.
 */
#include "tarn/clipboard/memory_clipboard.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// Also true when the text is empty too, which lets a wholly empty clipboard read as an empty text.
bool holds_only_text(const PasteContent& c) {
  return c.files.empty() && !c.html && !c.extra && !c.image;
}

// The memory clipboard as the ownership steps see it; its lock is held.
class MemoryBackend final : public ClipboardBackend {
 public:
  explicit MemoryBackend(MemoryClipboard& memory) : memory_(memory) {}
  [[nodiscard]] std::uint64_t sequence() const override { return memory_.seq; }
  // An empty text counts only when nothing else is stored.
  [[nodiscard]] std::optional<std::string> current_text() override {
    const PasteContent& c = memory_.contents;
    if (c.text.empty() && !holds_only_text(c)) return std::nullopt;
    return c.text;
  }
  base::Result<void> write(const ClipboardContent& content) override {
    // Returns before anything changes, so a failed write leaves the earlier contents and the
    // sequence as they were.
    if (memory_.failure) return base::err(*memory_.failure);
    PasteContent next;
    // Only the fields both content types share are taken over.
    static_cast<ClipboardFields&>(next) = static_cast<const ClipboardFields&>(content);
    next.own = false;
    memory_.contents = std::move(next);
    ++memory_.seq;
    return {};
  }
  // Ignores `failure`, and moves the sequence even when nothing was stored.
  base::Result<void> clear() override {
    memory_.contents = PasteContent{};
    ++memory_.seq;
    return {};
  }
  [[nodiscard]] std::optional<PasteContent> read(PasteMode mode) override {
    const PasteContent& c = memory_.contents;
    if (mode == PasteMode::Plain) {
      if (c.text.empty() && !holds_only_text(c)) return std::nullopt;
      PasteContent text;
      text.text = c.text;
      return text;
    }
    // Unlike a plain read, which answers an empty clipboard with an empty text, the other modes
    // give nothing.
    if (c.empty()) return std::nullopt;
    return paste_content_copy(&c, mode == PasteMode::Media);
  }

 private:
  MemoryClipboard& memory_;
};

}  // namespace

void memory_clipboard_job(MemoryClipboard& memory, clipboard::ClipboardJob job) {
  const std::lock_guard hold(memory.lock);
  MemoryBackend backend(memory);
  ownership_tick(memory.record, backend, Clock::now());
  clipboard_job(memory.record, backend, std::move(job));
}

std::optional<PasteReply> memory_read(MemoryClipboard& memory, PasteRequest request) {
  const std::lock_guard hold(memory.lock);
  MemoryBackend backend(memory);
  ownership_tick(memory.record, backend, Clock::now());
  return clipboard_read(memory.record, backend, std::move(request));
}

void memory_ownership_tick(MemoryClipboard& memory, Clock::time_point now) {
  const std::lock_guard hold(memory.lock);
  MemoryBackend backend(memory);
  ownership_tick(memory.record, backend, now);
}

// Runs no tick first, so it judges the record as the last step left it.
bool memory_still_ours(MemoryClipboard& memory) {
  const std::lock_guard hold(memory.lock);
  MemoryBackend backend(memory);
  return still_ours(memory.record, backend);
}

}  // namespace tarn
