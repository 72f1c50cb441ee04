#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarn/states/handler_cx.h"

namespace tarn {

// A clipboard read waiting for the host's answer.
struct PendingRead {
  std::uint64_t id = 0;
  StateFn<void(const PasteContent&, HandlerCx&)> callback;
};

// The handlers' clipboard requests between the apply step and the host:
// reads waiting for their content, their ids queued for the host, and the
// write the host has not taken yet.
struct ClipboardRequests {
  std::uint64_t read_counter = 0;
  std::vector<PendingRead> pending_reads;
  std::vector<std::uint64_t> read_queue;
  std::optional<ClipboardContent> pending_write;
};

}  // namespace tarn
