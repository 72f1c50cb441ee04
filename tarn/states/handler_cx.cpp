#include "tarn/states/handler_cx.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace tarn {
namespace {

template <class T>
[[gnu::noinline]] void append_items(std::vector<T>& target, std::vector<T>& other) {
  if (target.empty()) {
    target = std::move(other);
    return;
  }
  target.reserve(target.size() + other.size());
  std::move(other.begin(), other.end(), std::back_inserter(target));
  other.clear();
}

// Most contexts a handler leaves hold no lists at all: the test for one
// stays in line and only a list with something in it pays a call.
template <class T>
void append(std::vector<T>& target, std::vector<T>& other) {
  if (!other.empty()) append_items(target, other);
}

template <class T>
void replace_when_set(std::optional<T>& target, std::optional<T>& other) {
  if (other) target = std::move(other);
}

// None counts lowest, so any level beats it.
ExitRequest larger_exit(ExitRequest a, ExitRequest b) {
  if (a == ExitRequest::None) return b;
  if (b == ExitRequest::None) return a;
  return std::max(a, b);
}

void merge_motion_trace(std::optional<MotionTraceLines>& target,
                        std::optional<MotionTraceLines>& other) {
  if (!other) return;
  if (!target) target.emplace();
  append(target->lines, other->lines);
  append(target->samples, other->samples);
}

void merge_clipboard_clear(HandlerCx& target, bool other_clear) {
  if (!other_clear) return;
  if (target.clipboard_write && target.clipboard_write->clear_after) target.clipboard_write.reset();
  target.clipboard_clear = true;
}

void merge_keyed_states(HandlerCx& target, std::vector<KeyedState>& other) {
  for (KeyedState& entry : other)
    target.merge_keyed_state(std::move(entry.key), entry.bits);
  other.clear();
}

}  // namespace

void merge_window_frame(std::optional<WindowFrameRequest>& target,
                        const WindowFrameRequest& other) {
  if (!target) {
    target = other;
    if (other.variant == SizeRequestKind::Place) {
      target->animate = 0;
      target->b = 0;
    }
    return;
  }
  const std::uint8_t d = target->d | other.d;
  if (other.variant == SizeRequestKind::ResizeAndPlace) {
    *target = other;
  } else {
    target->animate &= 1;
  }
  target->d = d;
}

void HandlerCx::absorb(HandlerCx&& other) {
  append(queries, other.queries);
  append(clipboard_reads, other.clipboard_reads);
  text_input_sync |= other.text_input_sync;
  paste_request |= other.paste_request;
  merge_motion_trace(motion_trace, other.motion_trace);

  append(reveal_requests, other.reveal_requests);
  append(list_requests, other.list_requests);
  append(row_requests, other.row_requests);
  append(row_window_requests, other.row_window_requests);
  append(scroll_to_end_requests, other.scroll_to_end_requests);
  append(page_requests, other.page_requests);
  append(scroll_to_requests, other.scroll_to_requests);
  append(scroll_requests, other.scroll_requests);
  append(memo_invalidations, other.memo_invalidations);
  append(timers, other.timers);
  append(text_flight_requests, other.text_flight_requests);
  append(flight_requests, other.flight_requests);
  request_byte_b |= other.request_byte_b;
  append(popup_menus, other.popup_menus);
  append(file_dialogs, other.file_dialogs);

  if (other.window_frame) merge_window_frame(window_frame, *other.window_frame);
  merge_clipboard_clear(*this, other.clipboard_clear);
  replace_when_set(clipboard_write, other.clipboard_write);
  replace_when_set(rewind_tape, other.rewind_tape);

  exit_request = larger_exit(exit_request, other.exit_request);
  activation = std::max(activation, other.activation);
  toggle_maximize |= other.toggle_maximize;
  window_command |= other.window_command;

  append(key_events, other.key_events);
  replace_when_set(window_title, other.window_title);
  replace_when_set(window_placement, other.window_placement);
  replace_when_set(window_move, other.window_move);
  replace_when_set(announcement, other.announcement);
  append(key_feed_notes, other.key_feed_notes);
  append(open_urls, other.open_urls);

  if (other.srgb_colors != SrgbColors::None) srgb_colors = other.srgb_colors;
  if (other.text_render_mode) text_render_mode = other.text_render_mode;
  replace_when_set(font_families, other.font_families);
  blur |= other.blur;
  no_layout_motion |= other.no_layout_motion;

  replace_when_set(focus_request, other.focus_request);
  if (other.selection_request) selection_quiet = other.selection_quiet;
  replace_when_set(selection_request, other.selection_request);

  render_mark = merge_render_mark(render_mark, other.render_mark);
  request_byte_a |= other.request_byte_a;
  keyboard_byte |= other.keyboard_byte;
  urgency = std::max(urgency, other.urgency);

  merge_keyed_states(*this, other.keyed_states);
  append(commit_requests, other.commit_requests);

  replace_when_set(window_frame_motion, other.window_frame_motion);
  replace_when_set(optional_request, other.optional_request);
}

bool HandlerCx::holds_pending_lists() const {
  return !queries.empty() || !reveal_requests.empty() || !scroll_to_end_requests.empty() ||
         !page_requests.empty() || !scroll_to_requests.empty() || !scroll_requests.empty() ||
         !text_flight_requests.empty() || !flight_requests.empty() ||
         selection_request.has_value() || !row_window_requests.empty();
}

bool HandlerCx::holds_frame_lists() const {
  return holds_pending_lists() || window_frame.has_value();
}

std::string_view file_dialog_kind_name(FileDialogKind kind) {
  static constexpr std::array<std::string_view, 3> kNames = {"Open", "Save", "Folder"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : kNames.front();
}

}  // namespace tarn
