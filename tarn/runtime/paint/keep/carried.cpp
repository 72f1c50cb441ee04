#include "tarn/runtime/paint/keep/carried.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/paint/keep/check_key.h"
#include "tarn/runtime/paint/keep/decision.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/keep/node_check.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/keep_frame.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

// The first nodes of the runs the commit of the last decision's tree
// carried, each with the parent offset noted beside its run, asked in
// index order.
class LastRoots {
 public:
  explicit LastRoots(const CarriedRuns& carried)
      : run_(carried.runs.data()), end_(run_ + carried.runs.size()) {}

  // Whether node `i` was a run's first with `offset` noted beside it; `i`
  // grows from one call to the next.
  [[nodiscard]] bool noted(std::uint32_t i, std::int32_t offset) {
    while (run_ != end_ && run_->nodes.start < i)
      ++run_;
    return run_ != end_ && run_->nodes.start == i && run_->root_offset == offset;
  }

  // How many of `runs`, from the first on, each starting where the one
  // before it ended and ending by `limit`, were noted one after another
  // alike, each first node with its offset; `runs` start past the nodes
  // asked before, and the next ask lies past them.
  [[nodiscard]] std::size_t alike(std::span<const RootedRun> runs, std::uint32_t limit) {
    const std::uint32_t first = runs.front().nodes.start;
    while (run_ != end_ && run_->nodes.start < first)
      ++run_;
    const auto noted = static_cast<std::size_t>(end_ - run_);
    std::size_t k = 0;
    for (; k < runs.size() && k < noted; ++k) {
      const RootedRun& now = runs[k];
      if (now.nodes.end > limit || now.nodes.start != run_[k].nodes.start ||
          now.root_offset != run_[k].root_offset ||
          (k > 0 && now.nodes.start != runs[k - 1].nodes.end))
        break;
    }
    run_ += k;
    return k;
  }

 private:
  const RootedRun* run_;
  const RootedRun* end_;
};

// The check of `nodes_since_carried` below, a method a step, over the
// places in the nodes, the doubt list and the texts its steps share.
class CarriedCheck {
 public:
  CarriedCheck(const PaintCx& px, const DecidedTables& decided, std::span<const KeepEntry> entries,
               const CarriedRuns& carried, CheckedDecision& last,
               std::span<const std::uint32_t> scene_changed)
      : nodes_(px.tree.nodes),
        entries_(entries),
        n_(static_cast<std::uint32_t>(entries.size())),
        doubt_(nodes_in_doubt(last.redecided, scene_changed)),
        d_(doubt_.begin()),
        layouts_noted_(last.text_layouts.size() == last.texts.size() &&
                       px.paint.loops.reveals.empty()),
        notes_(std::move(last.texts), std::move(last.text_layouts)),
        texts_(notes_.last_texts()),
        t_(texts_.begin()),
        checker_(decided),
        last_roots_(last.carried),
        laid_(layouts_noted_ && carried.laid_texts ? &*carried.laid_texts : nullptr),
        runs_(carried.runs) {
    if (laid_ != nullptr) next_laid_ = laid_->begin();
  }

  // Every node in index order, the carried runs as they stand; none when a
  // node moved.
  std::optional<NodesSinceDecided> run(const PaintCx& px, const DecidedTables& decided) && {
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      if (!check_to(runs_[r].nodes.start)) return std::nullopt;
      skip_to(at_);
      if (const std::size_t stretch = stretch_at(r); stretch > 0) {
        r += stretch - 1;
        at_ = runs_[r].nodes.end;
        note_carried_texts(at_);
        continue;
      }
      if (!walk_run(runs_[r])) return std::nullopt;
    }
    if (!check_to(n_)) return std::nullopt;
    out_.anchored = anchored_;
    std::move(notes_).finish(out_);
    ask_text_layouts(px, decided, entries_, asked_, out_);
    return std::move(out_);
  }

 private:
  static std::vector<std::uint32_t> nodes_in_doubt(std::span<const std::uint32_t> redecided,
                                                   std::span<const std::uint32_t> scene_changed) {
    std::vector<std::uint32_t> doubt;
    doubt.reserve(redecided.size() + scene_changed.size());
    std::ranges::set_union(redecided, scene_changed, std::back_inserter(doubt));
    return doubt;
  }

  // False when node `i` moved.
  bool check(std::uint32_t i) {
    switch (checker_.check(i, nodes_[i], entries_[i], anchored_)) {
      case NodeCheck::Moved:
        return false;
      case NodeCheck::Changed:
        out_.changed.push_back(i);
        break;
      case NodeCheck::Text:
        notes_.note_checked(i, text_layout_key(nodes_[i]));
        asked_.push_back(i);
        break;
      case NodeCheck::Same:
        break;
    }
    return true;
  }

  // Checks every node from `at_` up to `end`, which `at_` then is.
  bool check_to(std::uint32_t end) {
    for (; at_ < end; ++at_) {
      if (!check(at_)) return false;
    }
    return true;
  }

  void skip_to(std::uint32_t i) {
    while (d_ != doubt_.end() && *d_ < i)
      ++d_;
    while (t_ != texts_.end() && *t_ < i)
      ++t_;
  }

  // A run's first node keeps its id, revision and entry; under another
  // parent it stands elsewhere than the entry says, its parent offset
  // noted beside the run as the apply left the tree. The last decision
  // found the entry of a node that was a run's first then too holding the
  // offset noted beside that run, and its pass left the entry so or wrote
  // it from that node, unless it decided the node again, which the doubt
  // lists: an offset noted alike stands with no read of the entry. Nor is
  // an anchor read there: a decision that kept rows in place found no node
  // anchored, and a carried node keeps the extras an anchor lies in.
  bool first_stands(const RootedRun& run) {
    const std::uint32_t i = run.nodes.start;
    if (last_roots_.noted(i, run.root_offset)) return true;
    const KeepEntry& prev = entries_[i];
    anchored_ |= (prev.declared & kKeepAnchored) != 0;
    return prev.parent_offset == run.root_offset;
  }

  // Runs one after another from run `r` on, none holding a node in doubt,
  // each first of which was noted with its offset beside the last
  // decision's runs, are taken at once: each first stands as
  // `first_stands` finds it, no node lies between them to check, and only
  // their texts are asked, as they are of each run.
  std::size_t stretch_at(std::size_t r) {
    return last_roots_.alike(runs_.subspan(r), d_ != doubt_.end() ? *d_ : n_);
  }

  // The nodes of one run: its first as it stands, the nodes in doubt
  // checked, the texts asked.
  bool walk_run(const RootedRun& carried_run) {
    const KeepRange& run = carried_run.nodes;
    if ((d_ == doubt_.end() || *d_ != at_) && !first_stands(carried_run)) return false;
    for (;;) {
      const std::uint32_t next_doubt = d_ != doubt_.end() && *d_ < run.end ? *d_ : run.end;
      note_carried_texts(next_doubt);
      if (next_doubt == run.end) break;
      if (!check(next_doubt)) return false;
      ++d_;
      if (t_ != texts_.end() && *t_ == next_doubt) ++t_;
    }
    at_ = run.end;
    return true;
  }

  // A carried text the commit told no lay-out of since the last apply
  // holds the layout the last decision noted, which is not read: its node
  // is the one that decision read, moved over whole to the same index; a
  // commit's lay-out and its carry of layouts write a text only as they
  // lay it out, the carry passing moved runs by, and the list the commit
  // tells holds every text of every lay-out since that apply; a fill of
  // lazy paragraphs between them writes only texts held as paragraphs,
  // which every lay-out lays out again. With no layouts noted, or a word
  // reveal running, every carried text is asked in full. This is the end
  // of the texts from `t_` on, before `end`, that no lay-out wrote since
  // the last apply; `t_` itself when it was laid out or none is told.
  std::span<const std::uint32_t>::iterator standing_to(std::uint32_t end) {
    if (laid_ == nullptr) return t_;
    while (next_laid_ != laid_->end() && *next_laid_ < *t_)
      ++next_laid_;
    const std::uint32_t stands_to = next_laid_ != laid_->end() ? std::min(end, *next_laid_) : end;
    // A run holds a text or two: a scan finds their end sooner than a
    // search of every text after them.
    auto past = t_;
    while (past != texts_.end() && *past < stands_to)
      ++past;
    return past;
  }

  // The carried texts from `t_` on that lie before `end`, noted in one
  // loop rather than a call each, the standing ones a stretch at a time.
  void note_carried_texts(std::uint32_t end) {
    while (t_ != texts_.end() && *t_ < end) {
      const auto k = static_cast<std::size_t>(t_ - texts_.begin());
      if (const auto past = standing_to(end); past != t_) {
        notes_.note_standing(k, static_cast<std::size_t>(past - texts_.begin()));
        t_ = past;
        continue;
      }
      const bool same = notes_.note_carried(k, text_layout_key(nodes_[*t_]));
      if (!layouts_noted_ || !same) asked_.push_back(*t_);
      ++t_;
    }
  }

  const std::span<const RetainedNode> nodes_;
  const std::span<const KeepEntry> entries_;
  const std::uint32_t n_;
  // The nodes the last decision decided again or the scene changed since.
  const std::vector<std::uint32_t> doubt_;
  std::vector<std::uint32_t>::const_iterator d_;
  const bool layouts_noted_;
  TextNotes notes_;
  const std::span<const std::uint32_t> texts_;
  std::span<const std::uint32_t>::iterator t_;
  const NodeChecker checker_;
  LastRoots last_roots_;
  const std::vector<std::uint32_t>* const laid_;
  std::vector<std::uint32_t>::const_iterator next_laid_{};
  const std::span<const RootedRun> runs_;
  std::uint32_t at_ = 0;
  bool anchored_ = false;
  NodesSinceDecided out_;
  // The texts whose layout is asked in full: those checked, and those
  // carried that hold another layout than the last decision noted.
  std::vector<std::uint32_t> asked_;
};

// Whether the runs noted as the commit applied are of the pass's tree,
// which changes after the apply only as finished exits leave it, with
// fewer nodes.
bool runs_noted_of_tree(const PaintCx& px, const KeepFrame& frame) {
  return frame.carried.commit == px.commit.count && frame.carried.nodes == px.tree.nodes.size();
}

}  // namespace

std::optional<NodesSinceDecided> nodes_since_carried(const PaintCx& px,
                                                     const DecidedTables& decided,
                                                     std::span<const KeepEntry> entries,
                                                     const CarriedRuns& carried,
                                                     CheckedDecision& last,
                                                     std::span<const std::uint32_t> scene_changed) {
  return CarriedCheck(px, decided, entries, carried, last, scene_changed).run(px, decided);
}

std::optional<NodesSinceDecided> nodes_since_checked(const PaintCx& px,
                                                     const DecidedTables& decided,
                                                     std::span<const KeepEntry> entries,
                                                     CheckedDecision& last,
                                                     std::span<const std::uint32_t> scene_changed) {
  const auto n = static_cast<std::uint32_t>(entries.size());
  if (n == 0) return std::nullopt;
  CarriedRuns whole{.commit = px.commit.count, .nodes = n, .runs = {}, .laid_texts = std::nullopt};
  whole.runs.push_back({.nodes = {0, n}, .root_offset = parent_offset(px.tree.nodes[0], 0)});
  return CarriedCheck(px, decided, entries, whole, last, scene_changed).run(px, decided);
}

bool tree_as_checked(const PaintCx& px, const std::optional<CheckedDecision>& last) {
  return last && last->commit == px.commit.count;
}

bool carried_runs_hold(const PaintCx& px, const KeepFrame& frame,
                       const std::optional<CheckedDecision>& last) {
  const CarriedAsk ask{.last_checked = last.has_value(),
                       .next_commit = last && last->commit + 1 == px.commit.count,
                       .runs = !frame.carried.runs.empty(),
                       .noted_of_tree = runs_noted_of_tree(px, frame)};
  return decide_carried(ask) == KeepDecision::TakeCarried;
}

CarriedRuns take_noted_runs(const PaintCx& px, KeepFrame& frame, CarriedRuns spare) {
  if (runs_noted_of_tree(px, frame)) {
    std::swap(spare, frame.carried);
  } else {
    spare.runs.clear();
  }
  return spare;
}

// A run carried to other indexes or other paths is left for the check of
// every node, and so is every run when they are out of order. The apply
// settles every run before paint reads them. A first node's parent lies
// in the line the order pass reads of it next.
void keep_note_carried(KeepFrame& frame, std::uint64_t commit, std::span<const RetainedNode> nodes,
                       std::span<const ReuseRecord> carried,
                       std::optional<std::span<const std::uint32_t>> laid_texts) {
  CarriedRuns& noted = frame.carried;
  noted.commit = commit;
  noted.nodes = nodes.size();
  if (laid_texts) {
    if (!noted.laid_texts) noted.laid_texts.emplace();
    noted.laid_texts->assign(laid_texts->begin(), laid_texts->end());
  } else {
    noted.laid_texts.reset();
  }
  // Written through a pointer of its own, which no store of the loop
  // could have moved, into room for every run.
  noted.runs.resize(carried.size());
  RootedRun* const first = noted.runs.data();
  RootedRun* out = first;
  std::uint64_t at = 0;
  for (const ReuseRecord& run : carried) {
    if (run.count == 0 || run.new_start != run.old_start || run.path_unchanged == 0) continue;
    if (run.new_start < at || run.new_start > nodes.size() ||
        run.count > nodes.size() - run.new_start) {
      noted.runs.clear();
      return;
    }
    const auto start = static_cast<std::uint32_t>(run.new_start);
    at = run.new_start + run.count;
    *out++ = {.nodes = {start, static_cast<std::uint32_t>(at)},
              .root_offset = parent_offset(nodes[start], start)};
  }
  noted.runs.resize(static_cast<std::size_t>(out - first));
}

}  // namespace tarn
