#pragma once

// Keyed layout reads: a view asks for the rectangle of an element by key
// path while it builds, and the runtime answers from the last layout.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/rc.h"
#include "tarn-core/rect.h"
#include "tarn/memo/key_hash.h"

namespace tarn {

class KeyPathIndex;
class ScrollTable;
struct RetainedNode;
struct RetainedTree;
struct WindowMetrics;

// The read whose answer is the list of selection rectangles; the byte 0x01
// keeps the special keys apart from application keys.
inline constexpr std::string_view kSelectionReadKey = "\x01selection";
// Reads with this prefix answer in window coordinates, scroll offsets taken off.
inline constexpr std::string_view kWindowReadPrefix = "\x01window:";

enum class ReadCompare : std::uint8_t { Plain = 0, Custom = 1 };

// One key a build read, and how a new answer is told from the last one:
// plain reads by a tolerance of half a point, custom ones by `same`.
struct LayoutReadRequest {
  ReadCompare mode = ReadCompare::Plain;
  std::function<bool(const Rect& last, const Rect& now)> same;
  std::string key;
};

// The reads of the latest build, the answers the next build sees and the
// selection rectangles, a list that is replaced whole and never edited so
// that a reader keeps a consistent copy.
struct LayoutReadTable {
  std::vector<LayoutReadRequest> requests;
  std::unordered_map<std::string, LayoutAnswer, KeyPathHash, std::equal_to<>> answers;
  base::Rc<std::vector<Rect>> selection_rects = base::Rc<std::vector<Rect>>::make();
};

// Selected bytes [start, end) of the source text of the node at `path`,
// in a node list handed in from outside.
struct PathSelectionRange {
  std::string path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// A node list that reads are answered over instead of the retained nodes,
// with its selection.
struct ReadTree {
  std::span<const RetainedNode> nodes;
  std::span<const PathSelectionRange> selection;
};

// A node list reads are answered over, with a key index valid for it.
struct ReadNodes {
  std::span<const RetainedNode> nodes;
  const KeyPathIndex* index = nullptr;
};

// What reads are answered from: the retained tree, its containers' scroll
// offsets, the window's metrics and the generation of the commit that left
// the node list.
struct LayoutReadCx {
  const RetainedTree& tree;
  const ScrollTable& states;
  const WindowMetrics& metrics;
  std::uint64_t generation = 0;
};

[[nodiscard]] LayoutAnswer answer_layout_read_in(const LayoutReadCx& cx, const ReadNodes& at,
                                                 std::string_view key);

// A read over the retained nodes, through their key index while it is valid.
[[nodiscard]] LayoutAnswer answer_layout_read(const LayoutReadCx& cx, std::string_view key);

// The key index reads over the node list are answered with: over a given
// list a fresh one (in `fresh`) for more than eight reads; over the
// retained nodes their own `index`, built for more than eight reads or
// when the same tree comes round a second time. None: scan the list.
const KeyPathIndex* choose_read_index(const LayoutReadCx& cx, KeyPathIndex& index,
                                      const ReadTree* tree, std::size_t reads, KeyPathIndex& fresh);

}  // namespace tarn
