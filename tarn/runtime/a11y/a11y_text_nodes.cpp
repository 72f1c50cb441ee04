/*
 * Builds the accessibility nodes under one element for grid rows, text runs and links, and puts
 * the caret and selection on the element's own node. a11y_text_subnodes picks the case: a grid
 * takes grid_row_nodes alone; otherwise text_runs_of makes the runs and append_link_nodes adds the
 * links unless the text is secure. Each node's id also joins the head list, so runs come before
 * links among the children. Ids are offsets from the element's id, which is why runs and links
 * number from different starting points. A long field adds only its container's id here.
 */
#include "tarn/runtime/a11y/a11y_text_nodes.h"

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn/a11y/roles.h"
#include "tarn/runtime/a11y/a11y_grid_rows.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_long_field.h"
#include "tarn/runtime/a11y/a11y_node.h"
#include "tarn/runtime/a11y/a11y_text_runs.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// The result points into the element's semantics record and is null when there is no record or no
// field in it.
const EditField* text_field_of(const RetainedNode& node) {
  const Semantics* s = node_semantics(node);
  return s && s->edit_field ? &*s->edit_field : nullptr;
}

// The selection of a field whose text is not split into runs: byte
// offsets of its own text on its own node.
atspi::TextSelection raw_selection(std::uint64_t element_id, const EditBuffer& buffer) {
  // The second member of a position is a byte offset here, while run_position puts an entry index
  // there.
  return {{element_id, static_cast<std::uint32_t>(buffer.anchor)},
          {element_id, static_cast<std::uint32_t>(buffer.head)}};
}

// Turns a display byte offset into a run's node id and an entry index. Runs count from 0 and their
// node ids from 1, so run 2 becomes the node with k = 3. An offset past the end lands in the last
// run; only an empty list of runs gives none.
std::optional<atspi::TextPosition> run_position(std::span<const A11yTextRun> runs,
                                                std::uint64_t element_id,
                                                std::uint64_t display_offset) {
  auto at = run_position_of_offset(runs, display_offset);
  if (!at) return std::nullopt;
  return atspi::TextPosition{text_run_node_id(element_id, at->run + 1),
                             static_cast<std::uint32_t>(at->entry)};
}

A11yTextSubnodes text_runs_of(const A11yInputs& in, std::uint32_t index, atspi::Node& element,
                              const A11yPlacement& placement, bool secure);

// The cap keeps a link's distance from the element's id at or below 0xFFFF, however many links the
// text has.
std::uint64_t link_node_id(std::uint64_t element_id, std::uint64_t m) {
  return element_id + std::min<std::uint64_t>(kFirstLinkSubId + m, 0xFFFF);
}

// With a modal mask in place, an index beyond its end counts as shut out; without a mask only the
// disabled flag decides.
bool links_may_act(const A11yInputs& in, std::uint32_t index) {
  const Semantics* s = node_semantics(in.tree.nodes[index]);
  if (s && s->disabled != 0) return false;
  const auto& mask = in.modal.mask;
  return !mask || (index < mask->size() && (*mask)[index] == 1);
}

// One node per link with a laid-out rectangle: the union of its lines'
// rectangles.
void append_link_nodes(const A11yInputs& in, std::uint32_t index, const A11yPlacement& placement,
                       A11yTextSubnodes& out) {
  const RetainedNode& e = in.tree.nodes[index];
  const TextSpec& spec = **e.text;
  if (!in.links || !spec.extras || (*spec.extras)->links.empty()) return;
  const TextExtras& extras = **spec.extras;
  const std::vector<LinkRect> rects = link_rects(*in.links, index, e.laid_rect, e.scale);
  const std::uint64_t element_id = element_node_id(e.node_id);
  const bool acts = links_may_act(in, index);
  // m counts the links without a rectangle too, so an id follows from the link's place in the
  // record: if the middle one of three links is not laid out, the others still take sub-ids
  // kFirstLinkSubId and kFirstLinkSubId + 2.
  for (std::uint64_t m = 0; m < extras.links.size(); ++m) {
    std::optional<std::array<float, 4>> box;
    for (const LinkRect& r : rects) {
      if (r.link != m) continue;
      // A link that wraps from {80, 0, 100, 20} to {0, 20, 30, 40} ends up with the box {0, 0,
      // 100, 40}.
      if (!box) {
        box = r.rect;
        continue;
      }
      (*box)[0] = std::min((*box)[0], r.rect[0]);
      (*box)[1] = std::min((*box)[1], r.rect[1]);
      (*box)[2] = std::max((*box)[2], r.rect[2]);
      (*box)[3] = std::max((*box)[3], r.rect[3]);
    }
    if (!box) continue;
    const TextLink& link = extras.links[m];
    atspi::Node n;
    n.role = A11yRole::Link;
    // A title wins over the linked text. The range is checked before the cut because substr throws
    // for a start past the end, and a cut inside a character would give broken UTF-8.
    if (link.title) {
      n.label = *link.title;
    } else if (link.start <= link.end && link.end <= spec.text.size() &&
               base::is_utf8_boundary(spec.text, link.start) &&
               base::is_utf8_boundary(spec.text, link.end)) {
      n.label = spec.text.substr(link.start, link.end - link.start);
    } else {
      n.label = std::string();
    }
    n.author_id = link.target;
    if (link.target.find("://") != std::string::npos) n.url = link.target;
    n.bounds = atspi::Rect{
        snap_to_32nd((*box)[0] + placement.offset_x), snap_to_32nd((*box)[1] + placement.offset_y),
        snap_to_32nd((*box)[2] + placement.offset_x), snap_to_32nd((*box)[3] + placement.offset_y)};
    // A link that may not act keeps its node, label and bounds and loses only its actions.
    if (acts) {
      if (extras.on_link) n.actions.add(atspi::Action::Click);
      if (is_focusable(in.tree.nodes, index)) n.actions.add(atspi::Action::Focus);
      if (extras.on_link_secondary) n.actions.add(atspi::Action::ShowContextMenu);
    }
    const std::uint64_t id = link_node_id(element_id, m);
    out.head.push_back(id);
    out.nodes.emplace_back(id, std::move(n));
  }
}

}  // namespace

// Starting k at 1 keeps a run off the element's own id. element_text_runs refuses a text with more
// than kMaxTextRuns runs, so the cap never makes two of its runs share an id.
std::uint64_t text_run_node_id(std::uint64_t element_id, std::size_t k) {
  return element_id + std::min<std::uint64_t>(k, kMaxTextRuns);
}

atspi::Node text_run_node(const A11yTextRun& run, std::string_view text,
                          const A11yPlacement& placement) {
  atspi::Node n;
  n.role = A11yRole::TextRun;
  // A range that is reversed, too long or cut inside a character gives an empty value; the bounds
  // and the entry lists are still filled in.
  const bool sliceable = run.end >= run.start && run.end <= text.size() &&
                         base::is_utf8_boundary(text, run.start) &&
                         base::is_utf8_boundary(text, run.end);
  n.value = sliceable ? std::string(text.substr(run.start, run.end - run.start)) : std::string();
  n.text_direction = run.direction;
  // Both edges are snapped, not the width, so runs that meet at one coordinate still meet after
  // rounding. An edge at 10.02 becomes round(320.64) / 32 = 10.03125.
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
  if (e.visual && (*e.visual)->grid) {
    out.nodes = grid_row_nodes(e, **(*e.visual)->grid, placement, element);
    for (const auto& [id, node] : out.nodes)
      out.head.push_back(id);
    return out;
  }
  if (!e.text) return out;
  // Either mark is enough. Secure text gets no link nodes, since a link's label can be a slice of
  // the text itself, and without a field it gets no runs either.
  const bool secure = is_secure(e) || (*e.text)->secure != 0;
  out = text_runs_of(in, index, element, placement, secure);
  if (!secure) append_link_nodes(in, index, placement, out);
  return out;
}

namespace {

// Cases C and D: the runs of a field or of selectable text, with the
// field's selection.
A11yTextSubnodes text_runs_of(const A11yInputs& in, std::uint32_t index, atspi::Node& element,
                              const A11yPlacement& placement, bool secure) {
  A11yTextSubnodes out;
  const RetainedNode& e = in.tree.nodes[index];
  const EditField* field = text_field_of(e);
  if (!field && ((*e.text)->selectable == 0 || secure)) return out;
  const std::uint64_t element_id = element_node_id(e.node_id);
  if (field && is_long_field(e)) {
    // The container and its pieces follow once every item is built.
    element.text_selection = raw_selection(element_id, field->display_buffer);
    out.head.push_back(long_field_container_id(element_id));
    return out;
  }
  auto runs = element_text_runs(e, in.metrics.scale_factor, in.field_scroll);
  // A field without usable runs falls back to byte offsets on its own node, unless its buffer is
  // secure, which leaves the selection unset. Plain selectable text adds nothing here, and its
  // links can still follow.
  if (!runs || (field && runs->runs.empty())) {
    if (field && !field->display_buffer.secure) {
      element.text_selection = raw_selection(element_id, field->display_buffer);
    }
    return out;
  }
  const std::size_t count = runs->runs.size();
  for (std::size_t i = 0; i < count; ++i) {
    atspi::Node n = text_run_node(runs->runs[i], runs->text, placement);
    // Run i is node k = i + 1, so the run before it is k = i and the one after it k = i + 2. The
    // two directions of a line split into runs 0 and 1 thus link nodes 1 and 2 to each other.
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
    // The buffer counts bytes of its own text while the runs cover the display text, so both ends
    // are converted before the lookup. During composition the selection collapses to a caret at
    // the head.
    std::uint64_t anchor = b.text_to_display_offset(b.anchor);
    std::uint64_t head = b.text_to_display_offset(b.head);
    if (b.composition) anchor = head = b.text_to_display_offset(b.head);
    auto a = run_position(runs->runs, element_id, anchor);
    auto h = run_position(runs->runs, element_id, head);
    if (a && h) element.text_selection = atspi::TextSelection{*a, *h};
  }
  return out;
}

}  // namespace

}  // namespace tarn
