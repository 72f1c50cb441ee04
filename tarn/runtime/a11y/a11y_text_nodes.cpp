#include "tarn/runtime/a11y/a11y_text_nodes.h"

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn/a11y/roles.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_node.h"
#include "tarn/runtime/a11y/a11y_text_runs.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

const EditField* edit_field_of(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  return s && s->edit_field ? &*s->edit_field : nullptr;
}

// The selection of a field whose text is not split into runs: byte
// offsets of its own text on its own node.
atspi::TextSelection raw_selection(std::uint64_t element_id, const EditBuffer& buffer) {
  return {{element_id, static_cast<std::uint32_t>(buffer.anchor)},
          {element_id, static_cast<std::uint32_t>(buffer.head)}};
}

std::optional<atspi::TextPosition> run_position(std::span<const A11yTextRun> runs,
                                                std::uint64_t element_id,
                                                std::uint64_t display_offset) {
  auto at = run_position_of_offset(runs, display_offset);
  if (!at) return std::nullopt;
  return atspi::TextPosition{text_run_node_id(element_id, at->run + 1),
                             static_cast<std::uint32_t>(at->entry)};
}

}  // namespace

std::uint64_t text_run_node_id(std::uint64_t element_id, std::size_t k) {
  return element_id + std::min<std::uint64_t>(k, kMaxTextRuns);
}

atspi::Node text_run_node(const A11yTextRun& run, std::string_view text,
                          const A11yPlacement& placement) {
  atspi::Node n;
  n.role = A11yRole::TextRun;
  const bool sliceable = run.end >= run.start && run.end <= text.size() &&
                         base::is_utf8_boundary(text, run.start) &&
                         base::is_utf8_boundary(text, run.end);
  n.value = sliceable ? std::string(text.substr(run.start, run.end - run.start)) : std::string();
  n.text_direction =
      run.direction == 1 ? atspi::TextDirection::RightToLeft : atspi::TextDirection::LeftToRight;
  const double x0 = snap_to_32nd(run.x + placement.offset_x);
  const double y0 = snap_to_32nd(run.y + placement.offset_y);
  n.bounds = atspi::Rect{x0, y0, snap_to_32nd(run.x + run.width + placement.offset_x),
                         snap_to_32nd(run.y + run.height + placement.offset_y)};
  n.char_lengths = run.char_lengths;
  n.char_positions = run.char_positions;
  n.char_widths = run.char_widths;
  n.word_starts = run.word_starts;
  return n;
}

A11yTextSubnodes a11y_text_subnodes(const A11yInputs& in, std::uint32_t index, atspi::Node& element,
                                    const A11yPlacement& placement) {
  A11yTextSubnodes out;
  const RetainedNode& e = in.tree.nodes[index];
  if (!e.text) return out;
  const EditField* field = edit_field_of(e);
  const bool secure = is_secure(e) || (*e.text)->secure != 0;
  if (!field && ((*e.text)->selectable == 0 || secure)) return out;
  const std::uint64_t element_id = element_node_id(e.node_id);
  auto runs = element_text_runs(e, in.metrics.scale_factor, in.field_scroll);
  if (!runs || (field && runs->runs.empty())) {
    if (field && !field->display_buffer.secure) {
      element.text_selection = raw_selection(element_id, field->display_buffer);
    }
    return out;
  }
  const std::size_t count = runs->runs.size();
  for (std::size_t i = 0; i < count; ++i) {
    atspi::Node n = text_run_node(runs->runs[i], runs->text, placement);
    if (i > 0 && runs->runs[i].continues_line) {
      n.previous_on_line = text_run_node_id(element_id, i);
    }
    if (i + 1 < count && runs->runs[i + 1].continues_line) {
      n.next_on_line = text_run_node_id(element_id, i + 2);
    }
    const std::uint64_t id = text_run_node_id(element_id, i + 1);
    out.head.push_back(id);
    out.nodes.emplace_back(id, std::move(n));
  }
  if (field) {
    const EditBuffer& b = field->display_buffer;
    std::uint64_t anchor = b.text_to_display_offset(b.anchor);
    std::uint64_t head = b.text_to_display_offset(b.head);
    if (b.composition) anchor = head = b.text_to_display_offset(b.head);
    auto a = run_position(runs->runs, element_id, anchor);
    auto h = run_position(runs->runs, element_id, head);
    if (a && h) element.text_selection = atspi::TextSelection{*a, *h};
  }
  return out;
}

}  // namespace tarn
