/*
 * Moves what a handler asked for in its context into the runtime's records, and carries out the
 * window's change between active and inactive. Requests are generally taken with std::exchange,
 * which empties the context's slot, so what is left can be absorbed into the pending context
 * without being asked twice. Changes that the tree or its painting must reflect set commit.dirty.
 * The window-focus hook goes through the same steps: a new context, element queries,
 * apply_requests, then the absorb.
 */
#include <algorithm>

#include "base/fatal.h"

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/memory_requests.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/open_url/open_url.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

ExitRequest larger_exit(ExitRequest a, ExitRequest b) {
  // None is settled before the comparison, so the result does not depend on where None ranks in
  // the enum.
  if (a == ExitRequest::None) return b;
  if (b == ExitRequest::None) return a;
  return std::max(a, b);
}

}  // namespace

void Runtime::format_for_trace(std::string_view text) {
  tarn::format_for_trace(traces, text);
}

void Runtime::apply_requests(AppHooks& hooks, HandlerCx& cx) {
  apply_exit_and_window(cx);
  apply_keys_and_memo(hooks, cx);
  if (!cx.open_urls.empty()) open_url_list(window, url_opener, std::exchange(cx.open_urls, {}));
  // A text input sync in here sees the focus as it stands before this context's own blur, which
  // apply_focus_and_window carries out later.
  apply_clipboard(cx);
  for (std::shared_ptr<PopupMenuRequest>& menu : std::exchange(cx.popup_menus, {}))
    window.popup_menus.waiting.push_back(std::move(menu));
  apply_file_dialogs(cx);
  apply_text_settings(cx);
  apply_focus_and_window(cx);
  if (cx.rewind_tape) rewind_tape = *std::exchange(cx.rewind_tape, std::nullopt);
  // A later request for the same name replaces the one still waiting.
  for (auto& [name, request] : std::exchange(cx.row_window_requests, {}))
    motion.row_windows.requests.insert_or_assign(std::move(name), std::move(request));
}

void Runtime::apply_exit_and_window(HandlerCx& cx) {
  window.exit_request =
      larger_exit(window.exit_request, std::exchange(cx.exit_request, ExitRequest::None));
  if (std::exchange(cx.activation, 0) != 0) {
    // A value of 2 or more becomes 3 and a lower one 1, so this request is added without losing
    // what the higher value recorded.
    window.activation = window.activation >= 2 ? 3 : 1;
  }
  // Or-ed in, so a command already waiting survives a context that does not ask for it.
  window.window_commands[0] |= std::exchange(cx.toggle_maximize, false) ? 1 : 0;
  window.window_commands[1] |= std::exchange(cx.window_command, false) ? 1 : 0;
  if (cx.window_placement) window.placement_request = std::exchange(cx.window_placement, {});
  if (cx.window_move) window.move_request = std::exchange(cx.window_move, {});
  // The caption's minimise puts its order number in the optional request.
  if (std::optional<std::uint64_t> order = std::exchange(cx.optional_request, std::nullopt)) {
    window.minimize_request = order;
  }
}

void Runtime::apply_keys_and_memo(AppHooks& hooks, HandlerCx& cx) {
  for (KeyEvent& key : std::exchange(cx.key_events, {}))
    queue_input_event(input.input_queue, input::Key{std::move(key), false, false});
  std::vector<KeyFeedNote> notes = std::exchange(cx.key_feed_notes, {});
  if (!notes.empty()) {
    // The state render is marked even when the app has no key feed; only a feed that takes the
    // notes makes the commit dirty.
    cx.mark_state_render();
    if (KeyFeed* feed = hooks.key_feed()) {
      feed->take_notes(std::move(notes));
      commit.dirty = 1;
    }
  }
  for (const std::string& key : std::exchange(cx.memo_invalidations, {})) {
    memo.forget_path(key);
    commit.dirty = 1;
  }
}

void Runtime::apply_clipboard(HandlerCx& cx) {
  // The clear runs before the write below, so a write from the same context survives it. A write
  // already waiting is dropped only if it was marked clear_after.
  if (std::exchange(cx.clipboard_clear, false)) {
    if (clipboard.pending_write && clipboard.pending_write->clear_after) {
      clipboard.pending_write.reset();
    }
    window.clipboard_clear = true;
  }
  if (cx.clipboard_write) {
    clipboard.pending_write = std::exchange(cx.clipboard_write, std::nullopt);
  }
  // The window reads the clipboard for the focused field between frames;
  // a frame's own context ends here, so the ask waits in the pending one.
  if (std::exchange(cx.paste_request, false)) pending.paste_request = true;
  if (std::exchange(cx.text_input_sync, false)) {
    const std::optional<std::uint32_t> focused = focused_element(tree, focus_state.focus);
    // Only a focused node with an edit field gives a key; with other focus, or none, the request
    // goes out as RequestedNone and the old key is dropped.
    const bool editor = focused && tree.nodes[*focused].semantics &&
                        (*tree.nodes[*focused].semantics)->edit_field.has_value();
    if (editor && focus_state.focus.focused_key) {
      window.text_input_sync = TextInputSync::RequestedKey;
      window.text_input_key = focus_state.focus.focused_key;
    } else {
      window.text_input_sync = TextInputSync::RequestedNone;
      window.text_input_key.reset();
    }
  }
  for (std::shared_ptr<ClipboardReadSlot>& slot : std::exchange(cx.clipboard_reads, {})) {
    // Slots are shared, so the callback is moved out and reset: a slot met again has none and gets
    // no second id.
    if (!slot->callback) continue;
    const std::uint64_t id = ++clipboard.read_counter;
    clipboard.pending_reads.push_back(PendingRead{id, std::move(*slot->callback)});
    slot->callback.reset();
    clipboard.read_queue.push_back(id);
  }
  service_memory_requests(*this);
}

void Runtime::apply_file_dialogs(HandlerCx& cx) {
  for (std::shared_ptr<QueuedFileDialog>& slot : std::exchange(cx.file_dialogs, {})) {
    if (slot->borrowed) base::fatal("tarn: a queued file dialog is still borrowed");
    std::optional<FileDialogRequest> request = std::exchange(slot->request, std::nullopt);
    // A slot whose request was already taken is skipped before it uses up an id.
    if (!request) continue;
    const std::uint64_t id = ++window.dialog_counter;
    const FileDialogKind kind = slot->kind;
    // Recorded before the outcome is known, so the failures queued below also carry the id of a
    // pending entry. Of two requests in one context, the first can fill open_dialog and the second
    // is then answered as busy.
    window.pending_dialogs.push_back(PendingDialog{id, slot});
    if (window.overlay != 0) {
      format_for_trace("file-dialog:overlay");
      queue_input_event(
          input.input_queue,
          input::DialogResult{FileDialogFailed{"overlays cannot open file dialogs"}, id});
    } else if (window.open_dialog) {
      format_for_trace("file-dialog:busy");
      queue_input_event(input.input_queue,
                        input::DialogResult{FileDialogFailed{"a file dialog is already open"}, id});
    } else {
      format_for_trace(std::string("file-dialog:open:") + std::string(file_dialog_kind_name(kind)));
      window.open_dialog = FileDialogSlot{std::move(*request), id, kind};
    }
  }
}

void Runtime::apply_text_settings(HandlerCx& cx) {
  const std::optional<TextRenderMode> mode = std::exchange(cx.text_render_mode, std::nullopt);
  if (mode && *mode != texts.text->requested_render_mode()) {
    texts.text->set_text_render_mode(*mode);
    commit.dirty = 1;
  }
  if (cx.font_families) {
    const auto families = *std::exchange(cx.font_families, std::nullopt);
    // Or-ed in, so a change not yet handled is kept when these families are the same;
    // refresh_fonts then uses up the flag.
    texts.font_settings_changed |= texts.text->set_families(families.first, families.second);
    refresh_fonts();
  }
  const SrgbColors colors = std::exchange(cx.srgb_colors, SrgbColors::None);
  // None means that nothing was asked, and leaves the present setting alone.
  if (colors != SrgbColors::None) {
    if (colors != paint.srgb_colors) commit.dirty = 1;
    paint.srgb_colors = colors;
  }
}

void Runtime::apply_focus_and_window(HandlerCx& cx) {
  if (std::exchange(cx.blur, false)) {
    if (focus_state.focus.focused_key) {
      // The move is given the ring state as it was, so the flags are cleared only afterwards.
      tarn::focus_set(focus_move_records(*this), std::nullopt,
                      focus_state.focus.focus_visible != 0);
      commit.dirty = 1;
    }
    focus_state.focus.focus_visible = 0;
    // Cleared as well, or set_window_active would bring the ring back when the window is next
    // activated.
    focus_state.focus.focus_visible_memory = 0;
  }
  if (cx.focus_request) {
    // Waits for commit_focus, which takes it against the new tree. With a blur in the same
    // context, focus is dropped now and moves at the commit.
    focus_state.pending_focus_request = std::exchange(cx.focus_request, std::nullopt);
    commit.dirty = 1;
  }
  if (cx.window_title) {
    window.title_request =
        merge_title_request(std::move(window.title_request),
                            SetTitle{*std::exchange(cx.window_title, std::nullopt)})
            .cell;
  }
  if (cx.announcement) {
    Announcement a = *std::exchange(cx.announcement, std::nullopt);
    window.announcement = std::move(a.text);
    window.politeness = a.politeness;
    // Rises even when the text is the same as before.
    ++window.announcement_count;
    window.announcement_at = std::chrono::steady_clock::now();
  }
  if (cx.window_frame) {
    const WindowFrameRequest request = *std::exchange(cx.window_frame, std::nullopt);
    const bool animate =
        request.animate == 1 && !carries_level(cx.render_mark) && motion.reduced_motion == 0;
    // Read before the merge, which can change window.window_frame. While a request waits, one that
    // is not ResizeAndPlace leaves the animation settings already chosen.
    const bool sets_values =
        !window.window_frame || request.variant == SizeRequestKind::ResizeAndPlace;
    merge_window_frame(window.window_frame, request);
    if (sets_values) {
      window.window_frame_animate = animate;
      window.window_frame_motion = animate ? cx.window_frame_motion.value_or(WindowFrameMotion{
                                                 WindowFrameMotionVariant::Variant0, 0.3f, 0.3f})
                                           : WindowFrameMotion{};
    }
  }
}

bool Runtime::refresh_fonts() {
  const bool settings = std::exchange(texts.font_settings_changed, false);
  // Both sources are asked before the test, so that a changed setting does not leave the font
  // configuration unfollowed.
  const bool system = texts.text->follow_font_config();
  if (!settings && !system) return false;
  texts.text_caches[0].clear();
  texts.text_caches[1].clear();
  texts.text_cache_counter = 0;
  layout.clear_all_caches();
  commit.dirty = 1;
  commit.relayout = 1;
  return true;
}

void Runtime::set_window_active(AppHooks& hooks, bool active) {
  const WindowActivity was = window.activity;
  if (active) {
    // Rearmed even when the window was already active, so the next loss of activation releases the
    // modifiers again.
    keyboard.modifier_reset = 0;
    if (was == WindowActivity::Active) return;
  } else if (was == WindowActivity::Inactive) {
    // A repeated loss only runs deactivate; the hook and the queued events are not repeated.
    deactivate();
    return;
  }
  // The first report has no earlier state to return from, so it restores no ring, but it still
  // runs the hook and the steps below.
  if (was != WindowActivity::NotYetKnown) {
    if (active && was == WindowActivity::Inactive) pointer.left = 0;
    if (focused_element(tree, focus_state.focus)) commit.dirty = 1;
    if (active && was == WindowActivity::Inactive && focus_state.focus.focus_visible_memory != 0) {
      focus_state.focus.focus_visible = 1;
      commit.dirty = 1;
    }
  }
  window.activity = active ? WindowActivity::Active : WindowActivity::Inactive;
  if (hooks.has_window_focus()) {
    HandlerCx cx = begin_handler();
    hooks.window_focus(active, cx);
    answer_element_queries(element_query_records(*this), hooks, cx);
    apply_requests(hooks, cx);
    pending.absorb(std::move(cx));
    commit.dirty = 1;
  }
  if (!active) {
    input.pending_pointer.reset();
    cancel_pointer_interaction(*this, motion.clock);
  }
  const std::optional<std::uint32_t> root = content_root_index(tree);
  const bool root_listens = root && tree.nodes[*root].handler_slots().on_window_focus.has_value();
  // Having a window-focus hook makes the commit dirty above, so the event is then queued whether
  // or not the root listens.
  if (commit.count == 0 || commit.dirty != 0 || root_listens)
    queue_input_event(input.input_queue, input::WindowFocus{active});
  if (!active) {
    queue_input_event(input.input_queue, input::Blur{});
    window.blur = true;
    // The held modifiers are let go once, and modifier_reset keeps this from repeating until the
    // window is active again.
    if (keyboard.modifier_reset == 0) {
      keyboard.modifier_reset = 1;
      keyboard.modifiers = {};
      keyboard.shift_held = 0;
      queue_input_event(input.input_queue, input::KeyboardState{{}, KeysReset{}});
    }
    pointer.left = 1;
  }
  if (!active) deactivate();
}

void Runtime::deactivate() {
  pending_replies.reset();
  const auto wheel = std::ranges::find_if(input.input_queue, [](const QueuedInput& queued) {
    return std::holds_alternative<input::Wheel>(queued.event);
  });
  // Only the first wheel event in the queue is compared with the current latch; a later one is not
  // looked at.
  const bool found = wheel != input.input_queue.end() &&
                     std::get<input::Wheel>(wheel->event).latch == pointer.wheel_latch.id;
  // A movement begun before the window lost activation is not continued.
  pointer.wheel_latch.restart(found);
  // Set after the restart, so that the latch ends up Ended whatever state the restart gave it.
  pointer.wheel_latch.state = WheelLatch::State::Ended;
}

}  // namespace tarn
