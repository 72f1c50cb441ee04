#include "tarn/runtime/pending_replies.h"

#include <iterator>

#include "tarn/runtime/tooling/trace_record.h"

namespace tarn {

void PendingReplies::cancel_all() {
  for (Entry& entry : queue)
    if (entry.status == ReplyStatus::Awaited) entry.status = ReplyStatus::Cancelled;
}

void PendingReplies::on_focus(const std::optional<std::string>& focused) {
  if (armed_key && (!focused || *armed_key != *focused)) armed_key.reset();
  if (holder_blocked || !holder_key) return;
  if (focused && *holder_key == *focused) return;
  holder_key.reset();
  cancel_all();
}

void PendingReplies::reset() {
  armed_key.reset();
  holder_key.reset();
  holder_blocked = true;
  cancel_all();
}

void PendingReplies::release() {
  if (!holder_blocked) holder_key.reset();
  cancel_all();
}

void push_trace_text(std::vector<std::string>& log, std::string text) {
  if (log.size() > 511) log.erase(log.begin(), log.begin() + 256);
  log.push_back(std::move(text));
}

void format_for_trace(TraceRecord& traces, std::string_view text) {
  if (traces.tracing) push_trace_text(traces.trace_texts, std::string(text));
}

}  // namespace tarn
