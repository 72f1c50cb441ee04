#pragma once

// The key check of keep's decision: each node against its last entry, the
// texts asked of their layouts. Inlined into the decision's loops, and
// into the check of the runs a commit carried, which asks it of every
// node outside the runs.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-text/context.h"
#include "tarn/runtime/paint/keep/check_key.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/keep/node_keys.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/keep_frame.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

// The last decision's tables by node, as the check of each node reads
// them. Read through the frame, each table's start would be loaded again
// at every node: the list of changed nodes the check grows might, as far
// as the compiler knows, have moved it.
struct DecidedTables {
  std::span<const std::uint64_t> row_hashes;
  std::span<const std::uint64_t> scene_hashes;
  std::span<const std::uint8_t> scene_changed;
  std::span<const std::uint8_t> own_fit;
  std::span<const std::uint64_t> paint_keys;
};

// Whether the last decision's answers stand for the text at `i`, whose
// revision, scene record and last entry stand as that decision found
// them: its fit and row hash also follow from its layout. The revision
// declares the text, which the node is not read for. Inlined into the
// checks' loops, which ask it of every text.
[[gnu::always_inline]] inline bool text_as_decided(const PaintCx& px, const DecidedTables& decided,
                                                   std::uint32_t i, const RetainedNode& node,
                                                   const KeepEntry& prev) {
  const bool own_fit =
      prev.keepable != 0 && text_paint_stands(px, node) && unmarked(i, px.paint.keep.values[2]);
  return own_fit == (decided.own_fit[i] != 0) &&
         join_row_hash(add_layout_of_text(decided.paint_keys[i], node), prev.scene_hash) ==
             decided.row_hashes[i];
}

// What the check of the nodes against the last decision found.
struct NodesSinceDecided {
  // The nodes whose answers do not stand, in index order.
  std::vector<std::uint32_t> changed;
  // The texts that matched their entries, left to ask of their layout, in
  // index order.
  std::vector<std::uint32_t> texts;
  // Beside each of those texts, the layout it holds; empty after the check
  // of every node, which notes none.
  std::vector<TextLayoutKey> text_layouts;
  bool anchored = false;
};

// The layout the text of `node` holds, as add_text_layout and
// text_paint_stands read it.
inline TextLayoutKey text_layout_key(const RetainedNode& node) {
  TextLayoutKey key{.cut = node.text_cut, .generation = node.text_generation};
  if (!node.measured_text) return key;
  if (const TextLayout* layout = std::get_if<TextLayout>(&*node.measured_text)) {
    key.measured = TextLayoutKey::Measured::Layout;
    key.layout = reinterpret_cast<std::uintptr_t>(layout->get());
  } else {
    key.measured = TextLayoutKey::Measured::Paragraphs;
  }
  return key;
}

// What the check of one node against its last entry found.
enum class NodeCheck : std::uint8_t {
  // At its index stands another node, or the node under another parent.
  Moved,
  // Its revision, scene record or entry differ from what the decision found.
  Changed,
  // A text matching its entry, whose layout is left to ask.
  Text,
  // A node matching its entry.
  Same,
};

// The check of one node, inlined into the passes over the nodes. The
// tables' starts are read once: the passes' writes might, as far as the
// compiler knows, have moved them.
class NodeChecker {
 public:
  explicit NodeChecker(const DecidedTables& decided)
      : scene_changed_(decided.scene_changed.data()),
        row_hashes_(decided.row_hashes.data()),
        scene_hashes_(decided.scene_hashes.data()) {}

  // A node's answers stand while neither its revision nor its scene
  // record changed since the last decision and its entry holds the hashes
  // that decision found; apart from a text's, its fit follows from its
  // revision and the keep values, which both stand. A node keeping its
  // revision declares what its entry noted, which it is not read for.
  [[gnu::always_inline]] NodeCheck check(std::uint32_t i, const RetainedNode& node,
                                         const KeepEntry& prev, bool& anchored) const {
    return check(i, node_check_key(node, i), node, prev, anchored);
  }

  // The same, with what the check reads of the node itself given as `key`:
  // the node is read only for its anchor, once its revision changed.
  [[gnu::always_inline]] NodeCheck check(std::uint32_t i, const NodeCheckKey& key,
                                         const RetainedNode& node, const KeepEntry& prev,
                                         bool& anchored) const {
    if (prev.node_id != key.node_id || prev.parent_offset != key.parent_offset)
      return NodeCheck::Moved;
    if (prev.generation != key.revision) {
      anchored |= node.anchor() != nullptr;
      return NodeCheck::Changed;
    }
    anchored |= (prev.declared & kKeepAnchored) != 0;
    if (scene_changed_[i] != 0 || prev.row_hash != row_hashes_[i] ||
        prev.scene_hash != scene_hashes_[i]) {
      return NodeCheck::Changed;
    }
    return (prev.declared & kKeepText) != 0 ? NodeCheck::Text : NodeCheck::Same;
  }

 private:
  const std::uint8_t* scene_changed_;
  const std::uint64_t* row_hashes_;
  const std::uint64_t* scene_hashes_;
};

// Of the texts `asked`, in index order, those whose layout leaves the
// last decision's answers standing go; the others join the changed nodes
// in index order.
inline void ask_text_layouts(const PaintCx& px, const DecidedTables& decided,
                             std::span<const KeepEntry> entries,
                             std::span<const std::uint32_t> asked, NodesSinceDecided& out) {
  std::vector<std::uint32_t> changed_texts;
  for (const std::uint32_t i : asked) {
    if (!text_as_decided(px, decided, i, px.tree.nodes[i], entries[i])) changed_texts.push_back(i);
  }
  if (changed_texts.empty()) return;
  std::vector<std::uint32_t> changed;
  changed.reserve(out.changed.size() + changed_texts.size());
  std::ranges::merge(out.changed, changed_texts, std::back_inserter(changed));
  out.changed = std::move(changed);
}

// Checks each node against its last entry, reading the node's check key
// from `key_of`; none when a node stands elsewhere than at its last index
// under its last parent. The pass over every node makes no call, so that
// what it reads of the tables stays in registers: it writes the nodes it
// finds changed, and the texts, to room made for every node. A text is
// asked of its layout as it is found, while its entry is in the cache.
// Kept out of the decision's body, whose other steps would take the
// registers the pass needs.
template <class KeyOf>
[[gnu::noinline]] std::optional<NodesSinceDecided> check_every_node(
    const PaintCx& px, const DecidedTables& decided, std::span<const KeepEntry> entries,
    KeyOf key_of) {
  const std::span<const RetainedNode> nodes = px.tree.nodes;
  const std::size_t n = entries.size();
  const auto room = std::make_unique_for_overwrite<std::uint32_t[]>(2 * n);
  std::uint32_t* const changed = room.get();
  std::uint32_t* const texts = changed + n;
  std::size_t changed_count = 0;
  std::size_t text_count = 0;
  bool anchored = false;
  const NodeChecker checker(decided);
  const RetainedNode* node = nodes.data();
  const KeepEntry* prev = entries.data();
  for (std::uint32_t i = 0; i < n; ++i, ++node, ++prev) {
    switch (checker.check(i, key_of(i, *node), *node, *prev, anchored)) {
      case NodeCheck::Moved:
        return std::nullopt;
      case NodeCheck::Changed:
        changed[changed_count++] = i;
        break;
      case NodeCheck::Text:
        texts[text_count++] = i;
        if (!text_as_decided(px, decided, i, *node, *prev)) changed[changed_count++] = i;
        break;
      case NodeCheck::Same:
        break;
    }
  }
  return NodesSinceDecided{.changed = std::vector(changed, changed + changed_count),
                           .texts = std::vector(texts, texts + text_count),
                           .text_layouts = {},
                           .anchored = anchored};
}

// The check of every node, from the keys the order pass noted where there
// are any of this tree.
inline std::optional<NodesSinceDecided> nodes_since_decided(const PaintCx& px,
                                                            const KeepFrame& frame,
                                                            const DecidedTables& decided,
                                                            std::span<const KeepEntry> entries) {
  const std::span<const NodeCheckKey> noted = keep_noted_check_keys(px, frame);
  if (!noted.empty()) {
    const NodeCheckKey* const keys = noted.data();
    return check_every_node(px, decided, entries,
                            [keys](std::uint32_t i, const RetainedNode&) { return keys[i]; });
  }
  return check_every_node(px, decided, entries, [](std::uint32_t i, const RetainedNode& node) {
    return node_check_key(node, i);
  });
}

// The texts a check notes with their layouts, in index order, written
// over the last decision's lists while each lands where that decision
// noted it: a carried text then costs the read of what it held and no
// write, where lists filled afresh would pay a line for every two texts.
// A text landing elsewhere moves the notes to lists of their own. A note
// in place writes only the slot of the text it notes, and no later note
// reads that slot as carried: the slots before the next are of texts
// noted, carried or checked, and a checked text is not read as carried.
class TextNotes {
 public:
  TextNotes(std::vector<std::uint32_t>&& texts, std::vector<TextLayoutKey>&& layouts)
      : last_texts_(std::move(texts)),
        last_layouts_(std::move(layouts)),
        in_place_(last_layouts_.size() == last_texts_.size()) {
    if (!in_place_) reserve();
  }

  // The carried texts at [first, last) of the last lists, each known to
  // hold the layout noted there, which is not read.
  void note_standing(std::size_t first, std::size_t last) {
    if (in_place_ && first != noted_) leave_place();
    if (in_place_) {
      noted_ = last;
      return;
    }
    const auto at = [](const auto& list, std::size_t k) {
      return list.begin() + static_cast<std::ptrdiff_t>(k);
    };
    texts_.insert(texts_.end(), at(last_texts_, first), at(last_texts_, last));
    layouts_.insert(layouts_.end(), at(last_layouts_, first), at(last_layouts_, last));
  }

  // The carried text at `k` of the last lists; gives whether it holds the
  // layout noted there.
  bool note_carried(std::size_t k, const TextLayoutKey& key) {
    const bool same = k < last_layouts_.size() && last_layouts_[k] == key;
    if (in_place_ && k != noted_) leave_place();
    if (in_place_) {
      if (!same) last_layouts_[k] = key;
      ++noted_;
    } else {
      push(last_texts_[k], key);
    }
    return same;
  }

  // The text at node `i`, checked.
  void note_checked(std::uint32_t i, const TextLayoutKey& key) {
    if (in_place_ && (noted_ == last_texts_.size() || last_texts_[noted_] != i)) leave_place();
    if (in_place_) {
      last_layouts_[noted_++] = key;
    } else {
      push(i, key);
    }
  }

  [[nodiscard]] std::span<const std::uint32_t> last_texts() const { return last_texts_; }

  // The notes, handed to `out`.
  void finish(NodesSinceDecided& out) && {
    if (in_place_) {
      last_texts_.resize(noted_);
      last_layouts_.resize(noted_);
      texts_ = std::move(last_texts_);
      layouts_ = std::move(last_layouts_);
    }
    out.texts = std::move(texts_);
    out.text_layouts = std::move(layouts_);
  }

 private:
  void reserve() {
    texts_.reserve(last_texts_.size());
    layouts_.reserve(last_texts_.size());
  }

  void leave_place() {
    in_place_ = false;
    reserve();
    texts_.assign(last_texts_.begin(), last_texts_.begin() + static_cast<std::ptrdiff_t>(noted_));
    layouts_.assign(last_layouts_.begin(),
                    last_layouts_.begin() + static_cast<std::ptrdiff_t>(noted_));
  }

  void push(std::uint32_t i, const TextLayoutKey& key) {
    texts_.push_back(i);
    layouts_.push_back(key);
  }

  std::vector<std::uint32_t> last_texts_;
  std::vector<TextLayoutKey> last_layouts_;
  bool in_place_;
  std::size_t noted_ = 0;
  std::vector<std::uint32_t> texts_;
  std::vector<TextLayoutKey> layouts_;
};

}  // namespace tarn
