// GCC 12 at -O2 takes the moved-from alternatives of a received
// `TraceMessage` for uninitialised (its known false positive on variants
// inside optionals); the channel's and the record's headers come after this.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "tarn/runtime/tooling/interaction/exporter.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/thread_name.h"
#include "tarn/runtime/tooling/interaction/export.h"
#include "tarn/runtime/tooling/interaction/perf_switch.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Records sent close together leave in one post.
constexpr auto kGathering = 100ms;

// What one turn of the exporter loop gathers: spans for a single post, and the flush replies to
// send once that post is over.
struct Batch {
  std::vector<json::Value> spans;
  std::vector<base::Sender<std::monostate>> replies;
};

// A record can add several spans and a rollup batch adds one per entry. A flush adds none and only
// parks its reply, so a batch may hold replies with nothing to post.
void take_message(Batch& batch, TraceMessage message) {
  if (auto* record = std::get_if<InteractionRecord>(&message)) {
    for (json::Value& span : interaction_spans(*record))
      batch.spans.push_back(std::move(span));
  } else if (auto* rollups = std::get_if<RollupBatch>(&message)) {
    for (const RollupEntry& entry : rollups->entries) {
      batch.spans.push_back(rollup_span(entry, rollups->start, rollups->end));
    }
  } else {
    batch.replies.push_back(std::move(std::get<TraceFlush>(message).reply));
  }
}

void run_trace_exporter(const base::Receiver<TraceMessage>& channel,
                        const LoopbackEndpoint& endpoint, const json::Value& resource) {
  // Blocks until a message comes; an empty result ends the loop and with it the thread.
  while (std::optional<TraceMessage> first = channel.recv()) {
    // A flush at the head skips the wait because its caller is blocked on the reply. One that
    // arrives during the sleep waits for the rest of it.
    if (!std::holds_alternative<TraceFlush>(*first)) std::this_thread::sleep_for(kGathering);
    Batch batch;
    take_message(batch, *std::move(first));
    while (std::optional<TraceMessage> more = channel.try_recv()) {
      take_message(batch, *std::move(more));
    }
    if (!batch.spans.empty()) {
      // Best effort: a collector that is down loses this batch only.
      (void)post_otlp_traces(endpoint, otlp_export_body(resource, std::move(batch.spans)));
    }
    // Replies follow the post, even a failed one, so an answer means the attempt is over, not that
    // the collector took the spans.
    for (const auto& reply : batch.replies)
      reply.send(std::monostate{});
  }
}

struct ProcessExporter {
  std::once_flag started;
  std::atomic<bool> ever_started{false};
  std::optional<base::Sender<TraceMessage>> channel;
};

ProcessExporter& process_exporter() {
  static ProcessExporter exporter;
  return exporter;
}

// The first call decides for the whole process: if tracing is off or the thread cannot start, the
// channel stays empty and later calls do not try again.
const std::optional<base::Sender<TraceMessage>>& process_channel() {
  ProcessExporter& exporter = process_exporter();
  std::call_once(exporter.started, [&] {
    if (tracing_on())
      exporter.channel = start_trace_exporter(perf_endpoint(), trace_resource_from_env());
    // Set even when no exporter was started, and after the channel is in place, so a flush that
    // reads true finds the decision made.
    exporter.ever_started.store(true, std::memory_order_release);
  });
  return exporter.channel;
}

}  // namespace

std::optional<base::Sender<TraceMessage>> start_trace_exporter(LoopbackEndpoint endpoint,
                                                               json::Value resource) {
  auto [sender, receiver] = base::channel<TraceMessage>();
  try {
    std::thread([receiver = std::move(receiver), endpoint = std::move(endpoint),
                 resource = std::move(resource)] {
      base::set_thread_name("tarn-interactions");
      run_trace_exporter(receiver, endpoint, resource);
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  // A structured binding is not moved implicitly on return, hence the explicit move.
  return std::move(sender);
}

void flush_trace_channel(const base::Sender<TraceMessage>& channel,
                         std::chrono::steady_clock::duration timeout) {
  auto [reply, answer] = base::channel<std::monostate>();
  // A failed send means nobody is left to answer, so waiting would only use up the timeout.
  if (!channel.send(TraceFlush{std::move(reply)})) return;
  (void)answer.recv_timeout(timeout);
}

void send_trace_message(TraceMessage message) {
  const auto& channel = process_channel();
  // A missing or ended exporter drops the message: tracing is best effort.
  if (channel) (void)channel->send(std::move(message));
}

void send_interaction_record(InteractionRecord record) {
  send_trace_message(std::move(record));
}

void flush_interaction_traces(std::chrono::steady_clock::duration timeout) {
  // Asked before process_channel(), which would otherwise start the exporter just to flush
  // nothing.
  if (!process_exporter().ever_started.load(std::memory_order_acquire)) return;
  const auto& channel = process_channel();
  if (channel) flush_trace_channel(*channel, timeout);
}

}  // namespace tarn
