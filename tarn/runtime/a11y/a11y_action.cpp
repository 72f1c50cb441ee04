/*
 * Turns accessibility requests into queued input events. handle_a11y_action finds the target's
 * index in the retained tree, refuses disabled elements and those outside the modal mask, and has
 * event_for choose the event from the action, the element's semantics and its handlers. Nothing is
 * changed in the tree here: the event carries the element's path and its arguments, and the queue
 * is the only record written. Numeric arguments are packed into the event's value and words, so
 * whatever reads them must unpack them the same way. value_step_count turns a requested number
 * into a count of steps.
 */
#include "tarn/runtime/a11y/a11y_action.h"

#include <cmath>
#include <variant>

#include "tarn-edit/edit_buffer.h"
#include "tarn/a11y/roles.h"
#include "tarn/runtime/a11y/a11y_text_runs.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

using atspi::Action;
using input::A11yActionKind;

input::A11yAction a11y_event(std::string path, A11yActionKind kind) {
  input::A11yAction a;
  a.path = std::move(path);
  a.action = kind;
  return a;
}

// A linear search for the first match. The index it gives serves for tree.nodes and for the modal
// mask alike.
std::optional<std::uint32_t> element_of(const RetainedTree& tree, std::uint64_t retained_id) {
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    if (tree.nodes[i].node_id == retained_id) return i;
  }
  return std::nullopt;
}

const Semantics* semantics_of(const RetainedNode& node) {
  return node.semantics ? &**node.semantics : nullptr;
}

bool has_step(const RetainedNode& node) {
  const Semantics* s = semantics_of(node);
  return s && s->behaviour && (*s->behaviour)->on_step;
}

// A field without a buffer fails this test: it still takes CopyText, but none of the actions that
// edit or select.
bool editable_field(const RetainedNode& node) {
  const Semantics* s = semantics_of(node);
  return s && s->edit_field && s->edit_field->buffer;
}

// The left and bottom edges of the element, in its own and in window
// coordinates.
input::SecondaryPress context_menu_at(const RetainedNode& node, std::string path) {
  const float left = node.laid_rect[0];
  const float bottom = node.laid_rect[3];
  // With a laid_rect of {10, 20, 110, 50} the press is at (0, 30) in the element and at (10, 50)
  // in the window.
  return {std::move(path), Point{0.0f, bottom - node.laid_rect[1]}, Point{left, bottom}};
}

std::optional<InputEvent> scroll_event(const RetainedNode& node, std::string path,
                                       const atspi::ActionRequest& r, std::int32_t dx,
                                       std::int32_t dy) {
  const Semantics* s = semantics_of(node);
  if (!s || s->scroll == ScrollSetting::None) return std::nullopt;
  const auto* unit = std::get_if<atspi::ScrollUnit>(&r.data);
  input::A11yAction a = a11y_event(std::move(path), A11yActionKind::ScrollBySteps);
  // A request that names no unit scrolls by the page, like one that names Page.
  if (!unit || *unit == atspi::ScrollUnit::Page) a.flags = input::A11yAction::kPage;
  a.value = dx;
  // The cast keeps the 32 bits of a signed step: the -1 of ScrollUp is stored as 4294967295, and
  // the reader has to turn it back into a signed number.
  a.words[0] = static_cast<std::uint32_t>(dy);
  return a;
}

// A run position's byte offset in the element's display text, when it
// names one of the element's runs.
std::optional<std::uint64_t> run_offset(std::span<const A11yTextRun> runs, std::uint64_t element_id,
                                        const atspi::TextPosition& at) {
  const std::uint64_t k = sub_id_of(at.node);
  // Runs are numbered from 1, so k = 1 is runs[0]. The test for k < 1 also keeps the k - 1 below
  // from wrapping around.
  if (retained_id_of(at.node) != retained_id_of(element_id) || k < 1 || k > runs.size()) {
    return std::nullopt;
  }
  const A11yTextRun& run = runs[k - 1];
  std::uint64_t offset = run.start;
  // A character index past the run's end is cut to its end. With start 10 and char_lengths {1, 2,
  // 1}, character 2 gives 10 + 1 + 2 = 13, and character 9 gives 14.
  const std::size_t n = std::min<std::size_t>(at.character, run.char_lengths.size());
  for (std::size_t i = 0; i < n; ++i)
    offset += run.char_lengths[i];
  return offset;
}

// Both ends of a selection in display offsets: byte offsets of the text
// on the element's own node, or positions in its runs.
std::optional<std::pair<std::uint64_t, std::uint64_t>> selection_offsets(
    const RetainedNode& node, const atspi::TextSelection& selection) {
  const std::uint64_t own = element_node_id(node.node_id);
  // Dereferences the semantics and the edit field unchecked, so the caller must have passed the
  // node through editable_field first.
  const EditBuffer& buffer = semantics_of(node)->edit_field->display_buffer;
  if (selection.anchor.node == own && selection.focus.node == own) {
    return std::pair{buffer.text_to_display_offset(selection.anchor.character),
                     buffer.text_to_display_offset(selection.focus.character)};
  }
  // Offsets do not depend on where the text sits.
  auto runs = element_text_runs(node, 1.0f, nullptr);
  if (!runs) return std::nullopt;
  auto anchor = run_offset(runs->runs, own, selection.anchor);
  auto focus = run_offset(runs->runs, own, selection.focus);
  if (!anchor || !focus) return std::nullopt;
  // The ends are not sorted: a selection made backwards keeps an anchor greater than its focus.
  return std::pair{*anchor, *focus};
}

std::optional<InputEvent> event_for(const RetainedTree& tree, std::uint32_t index,
                                    const atspi::ActionRequest& r) {
  const RetainedNode& node = tree.nodes[index];
  const Semantics* s = semantics_of(node);
  const Handlers& h = node.handler_slots();
  std::string path(node.path.view());
  const std::uint64_t sub = sub_id_of(r.target);
  const bool link = sub >= kFirstLinkSubId;
  // Wraps around to a huge number when the target is no link, so it may be used only where link is
  // true.
  const std::uint64_t link_index = sub - kFirstLinkSubId;
  switch (r.action) {
    case Action::Click:
      // Tested before on_press, so that a click on a link inside a pressable element follows the
      // link and doesn't press the element.
      if (link) return input::Link{std::move(path), link_index};
      if (h.on_press) return input::Press{std::move(path)};
      if (s && s->edit_field) return a11y_event(std::move(path), A11yActionKind::Focus);
      return std::nullopt;
    case Action::Focus: {
      if (!is_focusable(tree.nodes, index)) return std::nullopt;
      input::A11yAction a = a11y_event(std::move(path), A11yActionKind::Focus);
      // The leading 1 sets a link's focus apart from the element's own, even for the link with
      // index 0.
      if (link) a.words = {1, link_index, 0};
      return a;
    }
    case Action::ShowContextMenu:
      if (link || !h.on_secondary_press) return std::nullopt;
      return context_menu_at(node, std::move(path));
    case Action::ScrollIntoView:
      return a11y_event(std::move(path), A11yActionKind::Reveal);
    case Action::Collapse:
    case Action::Expand: {
      const bool want = r.action == Action::Collapse;
      // Both actions send the same press, so the present state has to decide: Collapse needs
      // expanded to be true, Expand needs it to be false. Without this test, Expand on an open
      // element would send the press that Collapse sends.
      if (!s || !s->expanded || *s->expanded != want || !h.on_press) return std::nullopt;
      return input::Press{std::move(path)};
    }
    case Action::Decrement:
    case Action::Increment: {
      if (!has_step(node)) return std::nullopt;
      input::A11yAction a = a11y_event(std::move(path), A11yActionKind::Step);
      a.value = r.action == Action::Increment ? 1 : -1;
      return a;
    }
    case Action::ReplaceSelectedText: {
      const auto* text = std::get_if<std::string>(&r.data);
      if (!editable_field(node) || !text) return std::nullopt;
      input::A11yAction a = a11y_event(std::move(path), A11yActionKind::ReplaceSelection);
      a.text = *text;
      return a;
    }
    case Action::ScrollDown:
      return scroll_event(node, std::move(path), r, 0, 1);
    case Action::ScrollLeft:
      return scroll_event(node, std::move(path), r, -1, 0);
    case Action::ScrollRight:
      return scroll_event(node, std::move(path), r, 1, 0);
    case Action::ScrollUp:
      return scroll_event(node, std::move(path), r, 0, -1);
    case Action::SetScrollOffset: {
      const auto* point = std::get_if<atspi::ActionPoint>(&r.data);
      if (!s || s->scroll == ScrollSetting::None || !point) return std::nullopt;
      input::A11yAction a = a11y_event(std::move(path), A11yActionKind::ScrollTo);
      // The coordinates travel as the bits of a float, not as rounded integers: an x of 1.0
      // becomes the value 1065353216. The reader has to cast the bits back.
      a.value =
          static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(static_cast<float>(point->x)));
      a.words[0] = std::bit_cast<std::uint32_t>(static_cast<float>(point->y));
      return a;
    }
    case Action::SetTextSelection: {
      const auto* selection = std::get_if<atspi::TextSelection>(&r.data);
      if (!editable_field(node) || !selection) return std::nullopt;
      auto offsets = selection_offsets(node, *selection);
      if (!offsets) return std::nullopt;
      input::A11yAction a = a11y_event(std::move(path), A11yActionKind::SetSelection);
      a.words[0] = offsets->first;
      a.words[1] = offsets->second;
      return a;
    }
    case Action::CopyText:
      if (!s || !s->edit_field) return std::nullopt;
      return a11y_event(std::move(path), A11yActionKind::Copy);
    case Action::CutText:
      if (!editable_field(node)) return std::nullopt;
      return a11y_event(std::move(path), A11yActionKind::Cut);
    case Action::PasteText:
      // The field takes focus here; the window reads the clipboard for it
      // once it holds focus.
      if (!editable_field(node)) return std::nullopt;
      return a11y_event(std::move(path), A11yActionKind::Focus);
    case Action::SetValue: {
      // An editable field takes text alone; a number sent to it is refused and never reaches the
      // step branch below.
      if (editable_field(node)) {
        const auto* text = std::get_if<std::string>(&r.data);
        if (!text) return std::nullopt;
        input::A11yAction a = a11y_event(std::move(path), A11yActionKind::SetValue);
        a.text = *text;
        return a;
      }
      const auto* number = std::get_if<double>(&r.data);
      // has_step comes first because it also proves that s is not null before a11y_value is read.
      if (!has_step(node) || !number || !s->a11y_value ||
          s->a11y_value->numeric != A11yValue::kValueAndRange) {
        return std::nullopt;
      }
      const auto count = value_step_count(*number, *s->a11y_value);
      // A value that is already reached makes no event, and the request counts as refused.
      if (!count || *count == 0) return std::nullopt;
      input::A11yAction a = a11y_event(std::move(path), A11yActionKind::Step);
      a.value = *count;
      return a;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> value_step_count(double requested, const A11yValue& value) {
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(value.step > 0)) return std::nullopt;
  const double min = std::isnan(value.min) ? value.max : value.min;
  const double max = std::isnan(value.max) ? value.min : value.max;
  if (std::isnan(min) || std::isnan(max)) return std::nullopt;
  // Bounds given in reverse are put in order, since std::clamp is undefined when its low bound is
  // above the high one.
  const double lo = std::min(min, max);
  const double hi = std::max(min, max);
  const double clamped = std::isnan(requested) ? requested : std::clamp(requested, lo, hi);
  // With value 3, step 0.5 and range 0 to 10, a request for 4.2 gives 2.4, rounded to 2 steps; a
  // request for 50 is first cut to 10 and gives 14.
  const double count = std::round((clamped - value.value) / value.step);
  if (std::isnan(count)) return 0;
  // The count is held to the limits of a 32-bit integer because converting a double outside them
  // is undefined; NaN, which no clamp would catch, has returned above.
  return static_cast<std::int32_t>(std::clamp(count, -2147483648.0, 2147483647.0));
}

bool handle_a11y_action(const A11yActionCx& cx, const atspi::ActionRequest& request) {
  if (request.target == kWindowNodeId) return false;
  const auto index = element_of(cx.tree, retained_id_of(request.target));
  if (!index) return false;
  const RetainedNode& node = cx.tree.nodes[*index];
  const Semantics* s = semantics_of(node);
  if (s && s->disabled != 0) return false;
  // Without a mask there is no modal limit. With one, an index past its end counts as outside,
  // just like an entry other than 1.
  if (cx.modal.mask && (*index >= cx.modal.mask->size() || (*cx.modal.mask)[*index] != 1)) {
    return false;
  }
  auto event = event_for(cx.tree, *index, request);
  if (!event) return false;
  // The refusals all come before this line, so a false result means that the queue was left as it
  // was.
  queue_input_event(cx.queue, std::move(*event));
  return true;
}

}  // namespace tarn
