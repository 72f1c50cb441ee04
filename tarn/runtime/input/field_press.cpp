#include "tarn/runtime/input/field_press.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "tarn-edit/ime.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/field/caret.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/input/focus_cx.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/tree/laid_out_text.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

float text_height(const MeasuredText& measured) {
  if (const auto* layout = std::get_if<TextLayout>(&measured)) return (*layout)->height;
  return std::get<SharedParagraphs>(measured)->total_height;
}

TextUnit unit_of(std::uint32_t clicks) {
  if (clicks >= 3) return TextUnit::Line;
  return clicks == 2 ? TextUnit::Word : TextUnit::Character;
}

// A drag from a press extends the press's selection by its unit: before
// the pressed range it grows backwards from the range's end, else forwards
// from its start, never giving up the range itself.
std::pair<std::uint64_t, std::uint64_t> dragged_selection(const EditBuffer& buffer,
                                                          bool single_line, std::uint64_t offset,
                                                          const FieldClickRange& from) {
  const auto [start, end] = field_unit_range(buffer, single_line, offset, unit_of(from.clicks));
  if (start < from.start) return {from.end, start};
  return {from.start, std::max(end, from.end)};
}

// A press places the caret or selects its unit around the point; with
// Shift it keeps the anchor and moves the head there, and a drag from it
// extends by characters from that anchor.
void press_selection(EditBuffer& buffer, bool single_line, const FieldHit& hit,
                     const input::FieldPress& event, std::optional<FieldClickRange>& range) {
  if (event.extend) {
    const std::uint64_t anchor = buffer.anchor;
    buffer.set_selection(anchor, hit.offset);
    range = FieldClickRange{anchor, anchor, 1};
    return;
  }
  const auto [start, end] =
      field_unit_range(buffer, single_line, hit.offset, unit_of(event.clicks));
  buffer.set_selection(start, end);
  range = FieldClickRange{start, end, event.clicks};
  if (start == end && start == hit.offset) buffer.caret_upstream = hit.upstream != 0;
}

void at_least_urgent(HandlerCx& cx) {
  cx.urgency = std::max<std::uint8_t>(cx.urgency, 2);
}

}  // namespace

bool field_press(const FocusCx& in, AppHooks& hooks, const input::FieldPress& event,
                 HandlerCx& cx) {
  const std::string_view path = event.path;
  const Point window{event.x, event.y};
  const std::optional<std::uint32_t> index = find_element_by_path(in, path);
  if (!index) return false;
  const RetainedNode& node = in.tree.nodes[*index];
  if (!node.semantics || !(*node.semantics)->edit_field || !(*node.semantics)->edit_field->buffer)
    return false;
  const EditField& field = *(*node.semantics)->edit_field;
  const auto access = *field.buffer;
  const bool single_line = field.in_text_area == 0;
  const bool press = event.clicks > 0;
  const bool focused = in.focus_state.focus.focused_key == path;
  if (!press && !focused) return false;

  const Point local = pointer_local_point(hit_records_of(in), *index, window);
  const float scale = in.metrics.scale_factor;
  std::optional<FieldHit> hit;
  EditBuffer& buffer = (*access)(hooks.state_handle());
  buffer.line_mode = single_line ? LineMode::SingleLine : LineMode::MultiLine;
  // A single-line field scrolled sideways shows its text shifted left.
  if (const std::optional<Point> at =
          text_local_point(node, local, scale, in.paint.content.field_scroll)) {
    const MeasuredText& text = *node.measured_text;
    hit = field_hit_offset(buffer, text_ref_of(text), text_height(text), at->x, at->y, scale,
                           single_line);
  }
  if (press) {
    if (!focused) focus_set(in, FocusApp{hooks, cx}, std::string(path), false);
    // The input method's text is typed before the caret moves.
    if (buffer.composition && commit_composition(buffer)) cx.state_changed = true;
    buffer.seal_history();
    buffer.clear_typing_styles();
    if (hit) press_selection(buffer, single_line, *hit, event, in.pointer.state.field_click_range);
    at_least_urgent(cx);
    return true;
  }
  if (!hit || buffer.composition) return false;
  const FieldClickRange from =
      in.pointer.state.field_click_range.value_or(FieldClickRange{buffer.anchor, buffer.anchor});
  const auto [anchor, head] = dragged_selection(buffer, single_line, hit->offset, from);
  if (anchor == buffer.anchor && head == buffer.head) return false;
  buffer.seal_history();
  buffer.set_selection(anchor, head);
  at_least_urgent(cx);
  return true;
}

}  // namespace tarn
