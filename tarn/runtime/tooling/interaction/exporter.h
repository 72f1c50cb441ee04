#pragma once

#include <chrono>
#include <optional>

#include "base/channel.h"
#include "platform/json/value.h"
#include "tarn/runtime/tooling/interaction/endpoint.h"
#include "tarn/runtime/tooling/interaction/record.h"

namespace tarn {

// Starts the detached "tarn-interactions" thread, which batches what the
// channel brings (100 ms after a record, at once for a flush) and posts each
// batch to `endpoint`. It ends when every sender is gone. None when the
// thread cannot start.
std::optional<base::Sender<TraceMessage>> start_trace_exporter(LoopbackEndpoint endpoint,
                                                               json::Value resource);

// Waits until everything sent on `channel` before the call has been posted,
// at most `timeout`.
void flush_trace_channel(const base::Sender<TraceMessage>& channel,
                         std::chrono::steady_clock::duration timeout);

// The process's exporter, started by the first message while tracing is on;
// without it every message is dropped.
void send_trace_message(TraceMessage message);
void send_interaction_record(InteractionRecord record);
// Returns at once when nothing was ever sent.
void flush_interaction_traces(std::chrono::steady_clock::duration timeout);

}  // namespace tarn
