#include "tarn/runtime/input/dispatch.h"

#include "tarn/runtime/input/a11y_delivery.h"

#include <algorithm>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/clipboard/clipboard_requests.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/dispatch_cx.h"
#include "tarn/runtime/input/field_edit.h"
#include "tarn/runtime/input/field_menu.h"
#include "tarn/runtime/input/field_press.h"
#include "tarn/runtime/input/file_dialog_answer.h"
#include "tarn/runtime/input/file_drops.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/key_cx.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/input/key_up.h"
#include "tarn/runtime/input/keyboard_record.h"
#include "tarn/runtime/input/menus_cx.h"
#include "tarn/runtime/input/navigate.h"
#include "tarn/runtime/input/pointer_route_cx.h"
#include "tarn/runtime/input/selection_menu.h"
#include "tarn/runtime/input/selection_stage_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/input/wheel_cx.h"
#include "tarn/runtime/input/wheel_delivery.h"
#include "tarn/runtime/interaction/drag_trace.h"
#include "tarn/runtime/interaction/ime.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/text_fill/text_record.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// What a delivery did: nothing ran, or a handler ran and answered.
struct Delivery {
  bool ran = false;
  bool result = true;
};

constexpr Delivery kNotDelivered{false, false};

// A composition or commit that brings text.
bool carries_text(const ImeEvent& event) {
  if (const auto* preedit = std::get_if<ime::Preedit>(&event)) return !preedit->text.empty();
  if (const auto* commit = std::get_if<ime::Commit>(&event)) return !commit->text.empty();
  return false;
}

// Kinds delivered to a named handler, whose state change the closing rule
// counts.
bool named_kind(const InputEvent& event) {
  return holds_one_of<input::WindowFocus, input::KeyboardState, input::PointerMoveLocal,
                      input::Hover, input::HoverChange, input::SelectionChange,
                      input::LayoutTransform, input::DrawnLayoutTransform, input::Visible,
                      input::Press, input::DoublePress, input::MiddlePress, input::Link,
                      input::LinkSecondary, input::SecondaryPress, input::Drag, input::FrameDrag,
                      input::DragStart, input::DragEnd, input::Key, input::KeyUp, input::Wheel,
                      input::Gesture>(event);
}

bool refreshes_text_runs(const InputEvent& event) {
  if (holds_one_of<input::Press, input::DoublePress, input::MiddlePress, input::SecondaryPress,
                   input::Drag, input::DragStart>(event))
    return true;
  const auto* key = std::get_if<input::Key>(&event);
  if (key == nullptr) return false;
  const KeyEvent& k = key->key;
  if (k.key.kind == Key::Kind::Modifier) return false;
  const bool plain_erase =
      (k.key.kind == Key::Kind::Backspace || k.key.kind == Key::Kind::Delete) && !k.control &&
      !k.alt && !k.meta;
  return !plain_erase;
}

// Calls a shared handler, holding a reference for the call so that it may
// replace its own slot.
template <class Fn, class... Args>
void call(const base::Rc<Fn>& handler, Args&&... args) {
  base::Rc<Fn> held = handler;
  (*held)(std::forward<Args>(args)...);
}

class Dispatcher {
 public:
  Dispatcher(const DispatchCx& in, AppHooks& hooks, HandlerCx& cx)
      : in_(in), hooks_(hooks), cx_(cx) {}

  Delivery operator()(input::WindowFocus& e) {
    if (!e.focused) in_.keyboard.repeat_guard.reset();
    const std::optional<std::uint32_t> root = content_root_index(in_.tree);
    if (!root) return kNotDelivered;
    const auto& slot = in_.tree.nodes[*root].handler_slots().on_window_focus;
    if (!slot) return kNotDelivered;
    call(*slot, state(), e.focused, cx_);
    return {true, true};
  }

  Delivery operator()(input::PointerMoveLocal& e) {
    return with_slot(e.path, &Handlers::on_pointer_move_local, [&](auto& fn) {
      call(fn, state(), Point{e.local_x, e.local_y}, cx_);
    });
  }

  Delivery operator()(input::Hover& e) {
    return with_slot(e.path, &Handlers::on_hover, [&](auto& fn) { call(fn, state(), cx_); });
  }

  Delivery operator()(input::HoverChange& e) { return hover_change(e); }

  Delivery operator()(input::SelectionChange& e) {
    return with_slot(e.path, &Handlers::on_selection_change, [&](auto& fn) {
      call(fn, state(), e.snapshot, cx_);
      cx_.selection_echo = cx_.selection_request.has_value();
      e.snapshot.reset();
    });
  }

  Delivery operator()(input::ScrollEndChange& e) {
    return answering(e.path, &Handlers::on_scroll_end, e.at_end);
  }

  Delivery operator()(input::ScrollAwayChange& e) {
    const std::optional<std::uint32_t> node = find_element_by_path(in_, e.path);
    if (!node) return kNotDelivered;
    const std::optional<NearEndGroup>& group =
        in_.tree.nodes[*node].handler_slots().rare_slots().near_end;
    if (!group) return kNotDelivered;
    const NearEndGroup held = *group;
    return {true, (*held.handler)(state(), e.away)};
  }

  Delivery operator()(input::VisibleRange& e) {
    return answering(e.path, &Handlers::on_visible_range, e.first, e.end);
  }

  Delivery operator()(input::LayoutTransform& e) {
    return with_slot(e.path, &Handlers::on_layout_tx,
                     [&](auto& fn) { call(fn, state(), e.rect, cx_); });
  }

  Delivery operator()(input::ScreenLayout& e) {
    return with_slot(e.path, &Handlers::on_screen_layout_tx,
                     [&](auto& fn) { call(fn, state(), e.rect); });
  }

  Delivery operator()(input::DrawnLayoutTransform& e) {
    return with_slot(e.path, &Handlers::on_drawn_layout_tx,
                     [&](auto& fn) { call(fn, state(), e.rect, cx_); });
  }

  Delivery operator()(input::Visible& e) {
    return with_slot(e.path, &Handlers::on_visible,
                     [&](auto& fn) { call(fn, state(), e.visible, cx_); });
  }

  Delivery operator()(input::Press& e) {
    return with_slot(e.path, &Handlers::on_press, [&](auto& fn) {
      cx_.pointer_button = e.button;
      cx_.pointer_button_id = e.button_id;
      cx_.synthetic_press = e.synthetic;
      log("press " + e.path);
      call(fn, state(), cx_);
    });
  }

  Delivery operator()(input::DoublePress& e) {
    return with_slot(e.path, &Handlers::on_double_press, [&](auto& fn) {
      log("double press " + e.path);
      call(fn, state(), cx_);
    });
  }

  Delivery operator()(input::MiddlePress& e) {
    return with_slot(e.path, &Handlers::on_middle_press, [&](auto& fn) {
      log("middle press " + e.path);
      cx_.pointer_button = PointerButton::Middle;
      call(fn, state(), cx_);
    });
  }

  Delivery operator()(input::SecondaryPress& e) {
    const std::optional<std::uint32_t> node = find_element_by_path(in_, e.path);
    if (node && presence_exiting(in_.motion, in_.tree.nodes[*node].node_id)) return kNotDelivered;
    return with_slot(e.path, &Handlers::on_secondary_press, [&](auto& fn) {
      log("secondary press " + e.path);
      call(fn, state(), e.point, cx_);
    });
  }

  Delivery operator()(input::Drag& e) {
    return drag(e.path, e.record, e.button, e.button_id, false);
  }

  Delivery operator()(input::FrameDrag& e) {
    return drag(e.path, e.record, e.button, e.button_id, true);
  }

  Delivery operator()(input::DragStart& e) {
    return with_slot(e.path, &Handlers::on_drag_start, [&](auto& fn) { call(fn, state(), cx_); });
  }

  Delivery operator()(input::DragEnd& e) {
    return with_slot(e.path, &Handlers::on_drag_end, [&](auto& fn) {
      log("drag-end " + std::string(drag_outcome_name(e.outcome)) + " " + e.path);
      call(fn, state(), static_cast<std::uint8_t>(e.outcome), cx_);
    });
  }

  // What is dismissed gives focus up first, so the focus it held does not
  // outlive it.
  Delivery operator()(input::Dismiss& e) {
    const std::optional<std::uint32_t> node = find_element_by_path(in_, e.path);
    if (!node) return kNotDelivered;
    const Handlers& handlers = in_.tree.nodes[*node].handler_slots();
    if (!handlers.dismiss || handlers.dismiss_mode == DismissMode::Empty) return kNotDelivered;
    const auto held = *handlers.dismiss;
    focus_set(focus_records_of(in_), app(), std::nullopt, in_.focus_state.focus.focus_visible != 0);
    call(held, state(), cx_);
    return {true, true};
  }

  // A press hands keyboard focus over without showing the ring.
  Delivery operator()(input::FocusPath& e) {
    const FocusRecord& focus = in_.focus_state.focus;
    if (focus.focused_key == e.path && focus.focus_visible == 0) return kNotDelivered;
    if (!find_element_by_path(in_, e.path)) return kNotDelivered;
    focus_set(focus_records_of(in_), app(), e.path, false);
    return {true, true};
  }

  // A hovered menu or list item takes focus and shows its ring as keyboard
  // focus would; leaving the items takes the ring away and leaves focus
  // where it is, answering whether there was a ring to take.
  Delivery operator()(input::HoverFocus& e) {
    FocusRecord& focus = in_.focus_state.focus;
    if (e.path) {
      focus_set(focus_records_of(in_), app(), *e.path, false);
      focus_state_apply(focus, focus_command::SetRing{true});
      cx_.raise_urgency();
      return {true, true};
    }
    const bool had_ring = focus.focused_key && focus.ring != 0;
    focus_state_apply(focus, focus_command::SetRing{false});
    return {true, had_ring};
  }

  // An assistive request: its context always merges, whatever came of it.
  Delivery operator()(input::A11yAction& e) {
    return {true, deliver_a11y_action(a11y_records_of(in_), hooks_, e, cx_)};
  }

  Delivery operator()(input::Blur&) {
    if (!in_.focus_state.focus.focused_key) return kNotDelivered;
    focus_set(focus_records_of(in_), app(), std::nullopt, false);
    return {true, true};
  }

  Delivery operator()(input::KeyboardState& e) {
    return {true, handle_keyboard_state(KeyStateCx{key_records_of(in_), in_.pending}, hooks_,
                                        e.report, e.key, cx_)};
  }

  // A key without a physical key: the repeat guard can only compare it by
  // the key itself.
  Delivery operator()(input::Key& e) {
    const bool swallow = repeat_guard_check(
        in_.keyboard.repeat_guard, in_.focus_state.focus.focused_key,
        static_cast<std::uint8_t>(PhysicalKey::Unidentified), e.key.key, e.repeat);
    const bool consumed =
        !swallow && focus_navigate(key_records_of(in_), hooks_, e.key, e.repeat, cx_);
    wipe_key_text(e.key.key);
    if (swallow) return kNotDelivered;
    return {true, consumed};
  }

  Delivery operator()(input::KeyUp& e) {
    const bool taken = deliver_key_up(key_up_records_of(in_), hooks_, e.key, cx_);
    wipe_key_text(e.key.key);
    return taken ? Delivery{true, true} : kNotDelivered;
  }

  Delivery operator()(input::Wheel& e) {
    return answered(dispatch_wheel(wheel_records_of(in_), hooks_, e, cx_));
  }

  Delivery operator()(input::Gesture& e) {
    return answered(dispatch_gesture(hit_records_of(in_), hooks_, e, cx_));
  }

  Delivery operator()(input::Link& e) {
    cx_.pointer_button = e.button;
    cx_.pointer_button_id = e.button_id;
    if (!dispatch_link(link_records_of(in_), in_.traces, state(), e.path, e.link, cx_))
      return kNotDelivered;
    return {true, true};
  }

  Delivery operator()(input::LinkSecondary& e) {
    if (!dispatch_link_secondary(link_records_of(in_), in_.traces, state(), e.path, e.link, e.point,
                                 cx_))
      return kNotDelivered;
    return {true, true};
  }

  // The input method's compositions and commits, and the commit the
  // runtime asks of an open composition, edit the focused field; with no
  // playground, its enabled and disabled reports go nowhere.
  Delivery operator()(input::TextInput& e) {
    if (std::holds_alternative<ime::Enabled>(e.ime) || std::holds_alternative<ime::Disabled>(e.ime))
      return kNotDelivered;
    const bool kept = composition_pending(in_.keyboard) || carries_text(e.ime);
    const bool edited =
        key_edit(focus_records_of(in_), hooks_, ime_edit(std::move(e.ime)), false, cx_);
    if (edited && kept) note_kept_composition(in_.keyboard);
    return field_edited(edited);
  }

  Delivery operator()(input::FinishComposition&) {
    return field_edited(
        key_edit(focus_records_of(in_), hooks_, commit_composition_edit(), false, cx_));
  }

  Delivery operator()(input::FieldPress& e) {
    return field_edited(field_press(focus_records_of(in_), hooks_, e, cx_));
  }

  Delivery operator()(input::FieldMenu& e) {
    log("field menu " + e.path);
    std::optional<FieldMenuPress> press;
    if (e.press) press.emplace(FieldMenuPress{*e.press, link_records_of(in_)});
    return answered(open_field_menu(focus_records_of(in_), hooks_, e.path, e.menu, press, cx_));
  }

  Delivery operator()(input::SelectionMenu& e) {
    log("selection menu " + e.path);
    return answered(
        open_selection_menu(selection_copy_records_of(in_), hooks_, e.path, e.menu, cx_));
  }

  // A paste reaches the editor it was asked for, if that still has focus.
  Delivery operator()(input::Paste& e) {
    if (e.expected_target && in_.focus_state.focus.focused_key != e.expected_target)
      return kNotDelivered;
    return field_edited(
        key_edit(focus_records_of(in_), hooks_, paste_edit(e.content, e.mode), false, cx_));
  }

  // A read's answer runs the callback that asked for it, once.
  Delivery operator()(input::ClipboardRead& e) {
    std::vector<PendingRead>& reads = in_.clipboard.pending_reads;
    const auto it = std::find_if(reads.begin(), reads.end(),
                                 [&](const PendingRead& r) { return r.id == e.id; });
    if (it == reads.end()) return kNotDelivered;
    const StateFn<void(const PasteContent&, HandlerCx&)> callback = std::move(it->callback);
    reads.erase(it);
    callback(state(), e.content, cx_);
    return {true, true};
  }

  Delivery operator()(input::FileDrop& e) {
    return deliver_file_drop(drop_records_of(in_), hooks_, e, cx_) ? Delivery{true, true}
                                                                   : kNotDelivered;
  }

  Delivery operator()(input::DialogResult& e) {
    if (!deliver_file_dialog_answer(in_.window, hooks_, e.id, std::move(e.answer)))
      return kNotDelivered;
    return {true, true};
  }

  // The routed kinds reach their routines as those are built; until then
  // they end here without running anything.
  template <class Event>
  Delivery operator()(Event&) {
    return kNotDelivered;
  }

 private:
  StatesView state() { return hooks_.state_handle(); }
  FocusApp app() { return FocusApp{hooks_, cx_}; }

  static Delivery answered(std::optional<bool> taken) {
    return taken ? Delivery{true, *taken} : kNotDelivered;
  }

  // A field's buffer lives in the application state: the view shows the
  // change from the next commit.
  Delivery field_edited(bool edited) {
    if (!edited) return kNotDelivered;
    in_.commit.dirty = 1;
    return {true, true};
  }

  void log(std::string text) {
    if (in_.input.input_log_on) push_trace_text(in_.input.input_log, std::move(text));
  }

  template <class SlotPtr, class Run>
  Delivery with_slot(std::string_view path, SlotPtr slot, Run run) {
    const std::optional<std::uint32_t> node = find_element_by_path(in_, path);
    if (!node) return kNotDelivered;
    const auto& handler = in_.tree.nodes[*node].handler_slots().*slot;
    if (!handler) return kNotDelivered;
    const auto held = *handler;
    run(held);
    return {true, true};
  }

  template <class SlotPtr, class... Args>
  Delivery answering(const std::string& path, SlotPtr slot, Args... args) {
    const std::optional<std::uint32_t> node = find_element_by_path(in_, path);
    if (!node) return kNotDelivered;
    const auto& handler = in_.tree.nodes[*node].handler_slots().*slot;
    if (!handler) return kNotDelivered;
    const auto held = *handler;
    return {true, (*held)(state(), args...)};
  }

  Delivery drag(const std::string& path, DragRecord& record, PointerButton button,
                std::uint16_t button_id, bool from_frame) {
    return with_slot(path, &Handlers::on_drag, [&](auto& fn) {
      cx_.pointer_button = button;
      cx_.pointer_button_id = button_id;
      cx_.from_frame = from_frame;
      // The frame drives a drag only for a repeat its handler asked for.
      cx_.drag_repeat = from_frame;
      if (record.phase == DragRecord::kMove) cx_.raise_urgency();
      record.scratch = record.phase == DragRecord::kStart ? 0.0f : in_.pointer.drag_carry;
      call(fn, state(), record, cx_);
      in_.pointer.drag_carry = record.scratch;
      if (cx_.drag_repeat_delay) {
        in_.pointer.drag_repeats.push_back(
            DragRepeat{path, *std::exchange(cx_.drag_repeat_delay, {})});
      }
      if (record.phase != DragRecord::kMove) {
        log("drag " + std::string(drag_phase_name(static_cast<DragRecord::Phase>(record.phase))) +
            " " + path);
      }
    });
  }

  Delivery hover_change(input::HoverChange& e) {
    std::optional<SharedStateFn<void(bool, HandlerCx&)>> kept;
    const auto departed = std::ranges::find_if(
        in_.pointer.state.hover_off, [&](const DepartedHover& d) { return d.path == e.path; });
    if (departed != in_.pointer.state.hover_off.end()) {
      kept = std::move(departed->handler);
      in_.pointer.state.hover_off.erase(departed);
    }
    if (const std::optional<std::uint32_t> node = find_element_by_path(in_, e.path)) {
      const auto& slot = in_.tree.nodes[*node].handler_slots().on_hover_change;
      if (slot) {
        call(*slot, state(), e.hovered, cx_);
        return {true, true};
      }
    }
    if (kept) {
      call(*kept, state(), e.hovered, cx_);
      return {true, true};
    }
    if (!e.hovered) {
      for (const RetainedNode& node : in_.tree.nodes) {
        const auto& slot = node.handler_slots().on_hover_change;
        if (node.path == e.path && slot) {
          call(*slot, state(), e.hovered, cx_);
          return {true, true};
        }
      }
    }
    return kNotDelivered;
  }

  const DispatchCx& in_;
  AppHooks& hooks_;
  HandlerCx& cx_;
};

}  // namespace

bool dispatch_input_event(const DispatchEntryCx& in, AppHooks& hooks, InputEvent event,
                          HandlerCx& frame_cx) {
  const DispatchCx& records = in.delivery;
  const bool named = named_kind(event);
  // A hit test must never meet an unshaped paragraph that is shown.
  if (refreshes_text_runs(event))
    fill_text_runs(records.tree, in.texts, kUnlimitedBudget, true, std::chrono::steady_clock::now);
  HandlerCx cx = new_handler_cx(records);
  const Delivery delivery = std::visit(Dispatcher(records, hooks, cx), event);
  if (!delivery.ran) return false;

  const bool changed = std::exchange(cx.state_changed, false);
  if (changed && named) cx.urgency = 0;
  frame_cx.absorb(std::move(cx));
  if (named && changed && delivery.result) {
    ++records.input.state_change_count;
    records.commit.dirty = 1;
    return false;
  }
  return delivery.result;
}

// The interaction trace is off in this build, so dispatch costs nothing
// beyond the input dispatch itself.
bool dispatch_interaction(const DispatchEntryCx& in, AppHooks& hooks, const InputEvent& event,
                          HandlerCx& frame_cx) {
  return dispatch_input_event(in, hooks, event, frame_cx);
}

}  // namespace tarn
