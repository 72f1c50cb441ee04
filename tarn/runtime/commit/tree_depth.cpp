#include "tarn/runtime/commit/tree_depth.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/filed_index.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/sibling_keys.h"

namespace tarn::commit {
namespace {

// What a memo's recorded children reach, counted once for the recording.
// A record's snapshot is never changed in place while a weak reference to
// it remains (a change moves it to a fresh record first), and the weak
// reference keeps the record's address from being taken by another: the
// counts stand while the record lives. A record nobody holds any more has
// let go of its elements already, and its entry goes.
// A walk reads the entries of a view's rows one after another, so an
// entry holds its counts narrowed, in 24 bytes: a commit numbers the nodes
// of its list in 32 bits, one an element (virtual lists and repeating
// levels are fewer than elements), and a recording is kept only when its
// walk stayed within the depth bound.
struct RecordedExtent {
  const MemoRecord* record = nullptr;
  std::uint32_t elements = 0;
  std::uint32_t virtual_lists = 0;
  std::uint32_t repeating_levels = 0;
  std::uint16_t depth = 0;
  // Whether the recorded children, as one level, may repeat a key: each
  // row of a list holds its memo, and its level is the recording's.
  bool level_may_repeat = false;
};
static_assert(kMaxTreeDepth <= std::numeric_limits<std::uint16_t>::max());

// The recorded extents in the order the walks met them, with an index by
// record. The walks of one view meet its memos in the same order frame
// after frame, as a list's rows come: each is looked for first after the
// one found last, where a hash lookup would cost a record a few lines.
class RecordedExtents {
 public:
  // The record's entry, valid until the next `add`. Inline only as far as
  // the entry after the last one found, where a list's rows find theirs:
  // the table's code would cost each row its saved registers.
  [[nodiscard]] const RecordedExtent* find(const MemoRecord* record) {
    if (next_ < entries_.size() && entries_[next_].record == record) return &entries_[next_++];
    return find_filed(record);
  }

  // Keeps the extent of a recording, which a walk counted within the bound.
  const RecordedExtent& add(const base::Rc<MemoRecord>& record, const TreeExtent& e,
                            bool level_may_repeat) {
    index_.add(record.get(), entries_.size());
    next_ = entries_.size() + 1;
    records_.push_back(record.downgrade());
    return entries_.emplace_back(record.get(), static_cast<std::uint32_t>(e.elements),
                                 static_cast<std::uint32_t>(e.virtual_lists),
                                 static_cast<std::uint32_t>(e.repeating_levels),
                                 static_cast<std::uint16_t>(e.depth), level_may_repeat);
  }

  // Unheld entries go once the table has doubled since it was last thinned:
  // a commit walks each list row it builds as well as the view, and a scan
  // of the whole table a walk would cost each row the table's size.
  void forget_unheld() {
    if (entries_.size() < 2 * std::max<std::size_t>(thinned_size_, 64)) return;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      if (records_[at].strong_count() == 0) continue;
      entries_[kept] = entries_[at];
      records_[kept] = std::move(records_[at]);
      ++kept;
    }
    entries_.resize(kept);
    records_.resize(kept);
    index_.clear();
    for (std::size_t at = 0; at < entries_.size(); ++at)
      index_.add(entries_[at].record, at);
    next_ = 0;
    thinned_size_ = entries_.size();
  }

 private:
  [[gnu::noinline]] const RecordedExtent* find_filed(const MemoRecord* record) {
    const std::optional<std::size_t> at = index_.find(
        record, next_, entries_.size(), [this](std::size_t i) { return entries_[i].record; });
    return at ? &entries_[*at] : nullptr;
  }

  std::vector<RecordedExtent> entries_;
  // Each entry's record, beside the entries: only thinning reads them.
  std::vector<base::Weak<MemoRecord>> records_;
  base::FiledIndex<const MemoRecord*> index_;
  std::size_t next_ = 0;
  // The table's size when it last let its unheld entries go.
  std::size_t thinned_size_ = 0;
};
thread_local RecordedExtents recorded_extents;

// The elements the walks have still to enter, with their levels. The
// walks of a thread share one stack, a walk nested in a memo taking the
// entries above its caller's: a list's level puts every row on it, and a
// stack of its own would be grown and copied again at each walk.
thread_local std::vector<std::pair<const El*, std::size_t>> walk_stack;

// The walk: an element's levels, elements, virtual lists and levels whose
// keys may repeat. With `recorded`, a memo's children are counted by the
// extent of their recording rather than walked.
class ExtentWalk {
 public:
  // `base` is the level of the element whose children the walk counts
  // from, so that the bound holds for the whole tree.
  ExtentWalk(RecordedExtents* recorded, std::size_t base)
      : recorded_(recorded), base_(base), from_(pending_.size()) {}
  ExtentWalk(const ExtentWalk&) = delete;
  ExtentWalk& operator=(const ExtentWalk&) = delete;
  // A walk stopped at the bound leaves what it had still to enter.
  ~ExtentWalk() {
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(from_), pending_.end());
  }

  // The extent of `root`'s tree, stopped as it passes the bound.
  TreeExtent tree(const El& root) {
    count_list(root);
    pending_.emplace_back(&root, 1);
    if (!walk()) extent_.depth = kMaxTreeDepth + 1;
    return extent_;
  }

  // The extent of `children` below an element at level 0 (the children
  // are level 1); none when the walk passed the bound.
  std::optional<TreeExtent> children_of(std::span<const El> children) {
    for (const El& c : children)
      if (!visit(c, 0)) return std::nullopt;
    if (!walk()) return std::nullopt;
    return extent_;
  }

 private:
  void count_list(const El& e) {
    if (e.list && (*e.list)->virtualize) ++extent_.virtual_lists;
  }

  void reach(std::size_t depth) { extent_.depth = std::max(extent_.depth, depth); }

  // Inlined into the loops over children: called once an element, the
  // call's saved registers cost a leaf as much as its count. False when
  // the child passes the bound.
  [[gnu::always_inline]] bool visit(const El& c, std::size_t depth) {
    count_list(c);
    // A leaf is counted where it is met: most elements are leaves, and the
    // list need not hold them. So is a recorded memo with no children of
    // its own, as a list's row is: its recording holds all it reaches.
    const bool childless = c.children_list.empty();
    if (childless && !c.memo) {
      ++extent_.elements;
      reach(depth + 1);
      return true;
    }
    if (childless && recorded_ != nullptr) return enter_recorded(c, depth + 1);
    pending_.emplace_back(&c, depth + 1);
    return true;
  }

  // Counts `e`, a memo with no children of its own at `depth`, and what
  // its recording reaches; false when they pass the bound. Inlined, as a
  // leaf's count is, into the loops over children.
  [[gnu::always_inline]] bool enter_recorded(const El& e, std::size_t depth) {
    ++extent_.elements;
    reach(depth);
    if (base_ + extent_.depth > kMaxTreeDepth) return false;
    const RecordedExtent* below = recorded_extent(*e.memo, base_ + depth);
    if (below == nullptr) return false;
    // The recording's children are the element's whole level: only when
    // they may repeat a key is there a level to ask about.
    if (below->level_may_repeat && level_keys_may_repeat(e, true)) ++extent_.repeating_levels;
    add_below(*below, depth);
    return true;
  }

  // Whether the level of `e` may repeat a key, and the memo's children of
  // `e` at `depth`, from the recording's extent when there is one; false
  // when they pass the bound.
  bool visit_level(const El& e, std::size_t depth) {
    if (!e.memo || recorded_ == nullptr) {
      if (level_keys_may_repeat(e)) ++extent_.repeating_levels;
      for (const El& c : e.memo_children())
        if (!visit(c, depth)) return false;
      return true;
    }
    const RecordedExtent* below = recorded_extent(*e.memo, base_ + depth);
    if (below == nullptr) return false;
    if (level_keys_may_repeat(e, below->level_may_repeat)) ++extent_.repeating_levels;
    add_below(*below, depth);
    return true;
  }

  // What a recording below an element at `depth` reaches.
  void add_below(const RecordedExtent& below, std::size_t depth) {
    extent_.elements += below.elements;
    extent_.virtual_lists += below.virtual_lists;
    extent_.repeating_levels += below.repeating_levels;
    if (below.depth != 0) reach(depth + below.depth);
  }

  [[nodiscard]] const RecordedExtent* recorded_extent(const base::Rc<MemoRecord>& record,
                                                      std::size_t level) {
    if (const RecordedExtent* found = recorded_->find(record.get())) return found;
    return record_extent(record, level);
  }

  // Walks a recording the table does not hold yet, at `level`. Out of
  // line: the rows that find theirs would pay its saved registers, as much
  // as the lookup. A walk that passed the bound stopped part way, and is
  // not kept.
  [[gnu::noinline]] const RecordedExtent* record_extent(const base::Rc<MemoRecord>& record,
                                                        std::size_t level) {
    const std::span<const El> children = record->snapshot.children_list;
    const std::optional<TreeExtent> extent = ExtentWalk(recorded_, level).children_of(children);
    if (!extent) return nullptr;
    return &recorded_->add(record, *extent, siblings_may_repeat(children));
  }

  // False once it passes the bound, with what it reached.
  bool walk() {
    while (pending_.size() > from_) {
      const auto [e, depth] = pending_.back();
      pending_.pop_back();
      ++extent_.elements;
      reach(depth);
      if (base_ + extent_.depth > kMaxTreeDepth) return false;
      if (!visit_level(*e, depth)) return false;
      for (const El& c : e->children_list)
        if (!visit(c, depth)) return false;
    }
    return true;
  }

  RecordedExtents* recorded_;
  std::size_t base_;
  TreeExtent extent_;
  std::vector<std::pair<const El*, std::size_t>>& pending_ = walk_stack;
  // Where this walk's entries start on the stack.
  std::size_t from_;
};

}  // namespace

TreeExtent tree_extent(const El& root) {
  const TreeExtent extent = ExtentWalk(&recorded_extents, 0).tree(root);
  recorded_extents.forget_unheld();
  // Past the bound the counts are those the walk reached before it
  // stopped, which depend on the order it met the elements in: a tree
  // that deep is walked element by element.
  if (extent.depth > kMaxTreeDepth) return ExtentWalk(nullptr, 0).tree(root);
  return extent;
}

void dismantle(El tree) {
  std::vector<El> pending = std::move(tree.children_list);
  while (!pending.empty()) {
    El last = std::move(pending.back());
    pending.pop_back();
    for (El& c : last.children_list)
      pending.push_back(std::move(c));
    last.children_list.clear();
  }
}

void warn_deep_tree(std::optional<std::vector<std::string>>& kept, std::string_view what) {
  std::string text = fmt::format("tarn: {} is deeper than {} levels; it is left out of the window",
                                 what, kMaxTreeDepth);
  if (kept) {
    kept->push_back(std::move(text));
    return;
  }
  text += "\n";
  // A diagnostic that cannot be written is dropped: the UI must go on.
  if (std::fwrite(text.data(), 1, text.size(), stderr) == text.size()) std::fflush(stderr);
}

}  // namespace tarn::commit
