#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct TraceRecord;

enum class ReplyStatus : std::uint8_t { Awaited = 2, Cancelled = 3 };

// The replies the runtime awaits on behalf of elements, with the two keys
// that guard the queue: the armed element and the holder.
struct PendingReplies {
  struct Entry {
    std::optional<std::string> key;
    ReplyStatus status = ReplyStatus::Awaited;
    std::uint8_t second = 0;
  };
  // The holder is an element key, or blocked until input sets it again.
  struct Blocked {};

  // Keyboard focus moved to `focused` (none: nowhere).
  void on_focus(const std::optional<std::string>& focused);
  // A pointer interaction was cancelled, a press started, a host command
  // was delivered, or the view is being built.
  void reset();
  // Input dispatch gives up the holder.
  void release();

  std::deque<Entry> queue;
  std::optional<std::string> armed_key;
  std::optional<std::string> holder_key;
  bool holder_blocked = false;

 private:
  void cancel_all();
};

// The recent texts of interaction tracing: between 256 and 512 of the
// newest after every push.
void push_trace_text(std::vector<std::string>& log, std::string text);
// A line of the trace, while tracing.
void format_for_trace(TraceRecord& traces, std::string_view text);

// Each id with the table entry at that index, or none past the table.
template <class T>
std::vector<std::pair<std::uint32_t, const T*>> resolve_ids(std::vector<std::uint32_t> ids,
                                                            const std::vector<T>& table) {
  std::vector<std::pair<std::uint32_t, const T*>> out;
  out.reserve(ids.size());
  for (std::uint32_t id : ids)
    out.emplace_back(id, id < table.size() ? &table[id] : nullptr);
  return out;
}

}  // namespace tarn
