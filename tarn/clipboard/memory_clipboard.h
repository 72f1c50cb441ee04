#pragma once

// A clipboard that lives in the process, which a runtime may be given in
// place of the system's: jobs and reads are answered at once, on the
// calling thread, with the system clipboard's rules.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tarn/clipboard/ownership.h"

namespace tarn {

struct MemoryClipboard {
  std::mutex lock;
  ClipboardOwnership record = new_clipboard_ownership();
  PasteContent contents;
  // Moved whenever the contents are replaced or cleared.
  std::uint64_t seq = 0;
  // When set, every write fails with exactly this text.
  std::optional<std::string> failure;
};

void memory_clipboard_job(MemoryClipboard& memory, clipboard::ClipboardJob job);
[[nodiscard]] std::optional<PasteReply> memory_read(MemoryClipboard& memory, PasteRequest request);
void memory_ownership_tick(MemoryClipboard& memory, std::chrono::steady_clock::time_point now);
[[nodiscard]] bool memory_still_ours(MemoryClipboard& memory);

}  // namespace tarn
