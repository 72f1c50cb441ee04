#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rc.h"
#include "tarn-core/shape.h"
#include "tarn-text/measure.h"
#include "tarn/el/byte_range.h"
#include "tarn/el/el.h"
#include "tarn/runtime/tree/node_path.h"
#include "tarn/runtime/tree/semantic_record.h"
#include "tarn/states/handlers.h"

namespace tarn {

// What a node's measured text was laid out at: its width in points, the
// scale and the text context's layout epoch. The text is laid out again
// only when one of them differs.
struct TextLaidAt {
  float width = 0.0f;
  float scale = 1.0f;
  std::uint64_t epoch = 0;

  friend bool operator==(const TextLaidAt&, const TextLaidAt&) = default;
};

// One node of the committed tree, in tree order; index 0 is the root.
struct alignas(64) RetainedNode {
  static constexpr std::uint32_t kUnplaced = 0xFFFFFFFF;

  RetainedNode() noexcept;

  // Aligned to cache lines, every node's fields fall into the same lines:
  // those the commit's passes over all nodes read come first, so that such
  // a pass pays for a line or two a node rather than one a field. The first
  // line holds what a carried record leaves behind (`fill_placeholder`) but
  // its insets; the second the side records the summary's walk tests, with
  // the revision, the element's flags, the detached and far-plain bytes,
  // so that the summary and the test of a list's structure features read
  // that line alone and the paint order that line beside the first; the
  // third the insets beside the rest a carry touches, so that a carry reads
  // and fills two lines a node, not three, and the content test of a text
  // out of view reads that line alone.
  // No code counts on the order, which only sorts the fields into lines.
  std::optional<std::uint32_t> parent;
  std::uint64_t node_id = 0;  // 0 until the layout read-back assigns one
  std::uint32_t layout_index = 0;
  // A container whose horizontal axis runs from the right.
  bool reversed_x = false;
  bool rtl = false;
  std::uint8_t direction_set = 0;
  // 1: a later commit took the record over and left this one in its place.
  std::uint8_t taken = 0;
  std::array<float, 4> laid_rect{};  // x0, y0, x1, y1 in logical window units
  Point local_pos;
  Point size;
  float spring_duration = 0.3f;
  float spring_bounce = 0.0f;

  base::OptRc<Extras> extras;
  base::OptRc<TextSpec> text;
  base::OptRc<Handlers> handlers;
  base::OptRc<Semantics> semantics;
  base::OptRc<Decor> decor;
  base::OptRc<ElVisual> visual;
  // A growth list's settings, or a row's own height spring.
  base::OptRc<ListSpec> list;
  std::uint32_t revision = 0;
  std::uint16_t el_flags = 0;
  // Kept in the tree while it takes no input and no hover.
  bool detached = false;
  // 1: the node's own records let its visit far out of view write nothing
  // beyond its placement (`far_plain_of`); 0 where no flatten asked.
  std::uint8_t far_plain = 0;

  // The "/"-joined segments from the root; "#n" stands for the position of
  // an unkeyed child.
  alignas(64) NodePath path;
  std::array<float, 4> insets{};  // left, top, right, bottom
  // The node's place among its parent's children, which the last segment
  // of an unkeyed node's path spells; kUnplaced where no flatten set it.
  std::uint32_t child_index = kUnplaced;
  std::uint8_t flag_4 = 0;  // the row's measured height is not current
  // 1: the element roots a selection scope.
  std::uint8_t selection_root = 0;
  bool no_mirror = false;
  // 1: the flatten found that the node's records paint its box alone
  // (`is_plain_node`); 0 where it found otherwise or did not ask, and the
  // records answer.
  std::uint8_t keep_plain = 0;
  // The line height of a text whose own records draw its glyphs alone
  // (`glyph_line_height_of`), which the flatten writes as it marks the
  // plain bytes and paint's content test reads beside the insets, so that
  // a text far out of view is tested without a read of its records. None
  // for any other node, and where no flatten asked.
  std::optional<float> glyph_line_height;
  // 1: the flatten found nothing of the node's drawn at the strengths of
  // its hover and press presences (`draws_at_presences`); the keep's scene
  // hash then asks the node rather than its records. 0 where it found
  // something or did not ask, and the records answer.
  std::uint8_t presence_plain = 0;
  // 1: the flatten found that the node's own records ask its placement for
  // no anchor, stick, opacity pair, hover group, press wash or shadow
  // (`placed_plain_of`), so that a node far out of view is placed without a
  // read of its records; 0 where it found one or did not ask.
  std::uint8_t placed_plain = 0;

  // The fourth line holds the key whole, which the passes matching nodes
  // of two lists read beside their ids, with the values a kept paint track
  // compares beside the records of the second and what the node hands its
  // children: a first commit's walk, which fills the key index as it
  // mounts each node, reads the key and the looks from one line.
  alignas(64) std::optional<std::string> key;
  float scale = 1.0f;
  float opacity = 1.0f;
  float radius = 0.0f;
  float aux_factor = 1.0f;  // the opacity the element asked for, before `opacity` clamps it
  bool scale_animated = false;
  // What the node hands its children, read while they are built.
  std::uint8_t inherited_3 = 0;  // 1 inside a pop-up: the element or an ancestor is one
  // 1 when the element or an ancestor sets flag bit 9: fields below it are
  // recorded inactive when a list remounts its rows.
  std::uint8_t inherited_9 = 0;
  std::uint8_t mode = 0;
  bool lay_out_all = false;
  // Set while the element's group-rest value animates back to 1.
  bool returning_to_rest = false;
  // 1: the flatten found that the hover styling need not look at the node
  // (`takes_pointer_styling` is false), and 1 in `bare_text`: its text
  // record holds no extras and is not secure (`holds_bare_text`). The tree
  // summary asks these beside the key and looks a first commit's walk
  // reads anyway, rather than the decor, handler and text lines they
  // stand for. 0 where the flatten found otherwise or did not ask, and the
  // records answer.
  std::uint8_t pointer_plain = 0;
  std::uint8_t bare_text = 0;

  // The fifth line holds what the commit keeps of the element beyond its
  // side records, and the bytes the measured text's "…" stands for when it
  // was elided, which only texts read.
  alignas(64) std::string_view role = "group";
  std::optional<ByteRange> text_cut;

  // The last line holds the text as laid out at the node's final width and
  // what that layout is known by, which the carry of layouts to the next
  // list and the keep's row hash read together. `text_laid_at` is set while
  // `measured_text` is one layout that holds for the node's text as
  // declared; none for fields, secure texts and paragraphs. Beside them,
  // the record a leaf without text is measured by.
  alignas(64) std::optional<MeasuredText> measured_text;
  std::optional<TextLaidAt> text_laid_at;
  std::uint64_t text_generation = 0;
  base::OptRc<SemanticRecord> semantic_record;

  [[nodiscard]] const Handlers& handler_slots() const {
    return handlers ? **handlers : empty_handlers();
  }
  // What the element is placed beside after layout, when it is anchored.
  [[nodiscard]] const AnchorSpec* anchor() const {
    return extras && (*extras)->anchor ? &*(*extras)->anchor : nullptr;
  }
};

// Defaulted apart from its declaration, so that the node the flatten makes
// in place is built from the initialisers without first zeroing it whole.
inline RetainedNode::RetainedNode() noexcept = default;

// Six lines: the passes over every node, and the flatten writing them all,
// pay by the line.
static_assert(sizeof(RetainedNode) == 6 * 64);

// The node's behaviour record, when its semantics carry one.
[[nodiscard]] inline const Behaviour* behaviour_of(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->behaviour ? &**(*node.semantics)->behaviour : nullptr;
}

// Whether the node is a list whose rows grow into place.
[[nodiscard]] inline bool declares_growth(const RetainedNode& node) {
  return node.list && (*node.list)->growth;
}

}  // namespace tarn
