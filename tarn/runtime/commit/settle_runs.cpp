#include "tarn/runtime/commit/settle_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "base/fatal.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/scroll/scroll_state_at.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn::commit {
namespace {

// Anchored and aspect-fitted nodes are placed after layout, so their layout
// rectangle does not tell where the scene shows them.
bool plain_semantics(const RetainedNode& n) {
  return n.anchor() == nullptr && (!n.semantic_record || !(*n.semantic_record)->alternate);
}

bool inside(std::uint64_t start, std::uint64_t count, std::size_t size) {
  return start <= size && count <= size - start;
}

// Equal lane by lane as floats (0 matches -0, NaN matches nothing): on
// SSE2 one compare of the four lanes, which every record of a run pays.
bool same_rect(const std::array<float, 4>& a, const std::array<float, 4>& b) {
#if defined(__SSE2__)
  return _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(a.data()), _mm_loadu_ps(b.data()))) == 0xF;
#else
  return (a[0] == b[0]) & (a[1] == b[1]) & (a[2] == b[2]) & (a[3] == b[3]);
#endif
}

// Sorted indexes looked up by ranges that mostly come in ascending order,
// as the runs of a flatten do: each lookup walks on from where the last
// one started, so that the lookups of all runs walk the list about once.
class IndexCursor {
 public:
  explicit IndexCursor(std::span<const std::uint32_t> sorted) : all_(sorted), rest_(sorted) {}

  // The indexes in [from, to).
  [[nodiscard]] std::span<const std::uint32_t> in(std::uint64_t from, std::uint64_t to) {
    if (from < last_from_) rest_ = all_;
    last_from_ = from;
    while (!rest_.empty() && rest_.front() < from)
      rest_ = rest_.subspan(1);
    std::size_t n = 0;
    while (n < rest_.size() && rest_[n] < to)
      ++n;
    return rest_.first(n);
  }

 private:
  std::span<const std::uint32_t> all_;
  std::span<const std::uint32_t> rest_;
  std::uint64_t last_from_ = 0;
};

// Runs of a stretch that answered every test of their records, their
// roots' frames left to test: the stretch's records start at `from`, and
// the node there holds `slot`, each node of the stretch the slot after
// the last one's.
struct VouchedRuns {
  std::span<const ReuseRecord> runs;
  std::uint64_t from = 0;
  std::uint32_t slot = kNone;
};

// The test each record of a run must pass. A run is thousands of records
// and a request is one: what the request says is read once here, and the
// request's lists and colours, which the apply step leaves empty and off,
// are looked at only when it has them, so that a record costs only the
// reads that can tell it apart. With the relayout's visits, which records
// are texts or placed after layout is looked up by index, and a record's
// first line is all of it the test reads.
class RecordTest {
 public:
  RecordTest(const Scene& scene, const SettleRequest& request, std::span<const RetainedNode> nodes)
      : scene_(scene),
        request_(request),
        nodes_(nodes),
        placed_(request.visits ? request.visits->placed_after_layout
                               : std::span<const std::uint32_t>{}),
        texts_(request.visits ? request.visits->texts : std::span<const std::uint32_t>{}),
        reach_(request.visits && request.visits->read_again ? &*request.visits->read_again
                                                            : nullptr),
        read_again_(reach_ ? std::span<const std::uint32_t>(reach_->entered)
                           : std::span<const std::uint32_t>{}),
        asks_more_(!request.first_ids.empty() || !request.second_ids.empty() ||
                   request.check_colors) {}

  // The scene slot of the record at `index` when it settles, kNone
  // otherwise.
  [[nodiscard]] std::uint32_t settled_slot(std::uint64_t index, const RetainedNode& before) {
    const RetainedNode& now = nodes_[index];
    // A root no read-back reached holds its old record's id and boxes, as
    // every record of a carried run does: its old record is not read.
    if (!as_carried(index, index + 1) && !same_place(now, before)) return kNone;
    if (!all_plain(index, index + 1)) return kNone;
    const std::uint32_t slot = clean_slot(now.node_id);
    if (slot == kNone || !texts_stand(index, index + 1)) return kNone;
    if (asks_more_ && !passes_request(now.node_id, slot)) return kNone;
    return slot;
  }

  // The rows of a list come as runs one after another, each holding the
  // ids that follow on from the last run's: while the runs from the first
  // of `runs` on follow one another so, the scene is asked once whether
  // their nodes hold clean slots one after another, and the relayout's
  // lists once whether a read-back reached them or placed one after
  // layout, which then answers for the root and the rest of each of them:
  // an answer for the whole holds for each part, and nothing writes the
  // scene or the lists while the runs are settled. Ids it was asked for
  // are not asked again.
  void ask_stretch(std::span<const ReuseRecord> runs) {
    const std::uint64_t first = nodes_[runs.front().new_start].node_id;
    if (first < asked_to_ || clean_ids_.holds(first, 1)) return;
    const std::uint64_t from = runs.front().new_start;
    std::uint64_t to = from;
    std::size_t n = 0;
    for (; n < runs.size(); ++n) {
      const ReuseRecord& r = runs[n];
      if (!r.ids_follow || r.count == 0 || r.new_start != to ||
          !inside(r.new_start, r.count, nodes_.size()) ||
          nodes_[r.new_start].node_id != first + (to - from))
        break;
      to += r.count;
    }
    if (to == from) return;
    asked_to_ = first + (to - from);
    const bool clean = scene_.clean_run(first, to - from);
    clean_ids_ = clean ? CleanIds{first, to - from, scene_.slot_of(first)} : CleanIds{};
    stretch_ = Stretch{from, to, as_carried(from, to), all_plain(from, to), runs.first(n)};
    vouched_ =
        clean && stretch_.carried && stretch_.plain && !request_.text_unchanged && !asks_more_;
  }

  // The runs from the first of `runs` on that the stretch last asked about
  // holds, when it starts at that run and answered every test of their
  // records: then only their roots' frames are left to test. None
  // otherwise. The stretch's runs follow one another with ids that follow
  // on, so the ids of each part are those the scene answered clean for; no
  // text test or list of the request is left.
  [[nodiscard]] VouchedRuns vouched_runs(std::span<const ReuseRecord> runs) const {
    if (!vouched_ || runs.data() != stretch_.runs.data()) return {};
    return {stretch_.runs, stretch_.from, clean_ids_.slot};
  }

  // Whether each record from `from` on settles against its counterpart in
  // `before`. The records are most of the commit's: the tests that read
  // only the records and the scene share one loop, which reads each
  // record's id once, and the text test, which calls out, has a loop of
  // its own over what the scene test let through. Records no read-back
  // reached since they were carried stand as their counterparts do, which
  // are then not read; nor are they for their ids when those follow on
  // from the id of the record before `from`, the run's root.
  [[nodiscard]] bool all_settle(std::uint64_t from, std::span<const RetainedNode> before,
                                bool ids_follow) {
    const std::uint64_t to = from + before.size();
    const std::span<const RetainedNode> now = nodes_.subspan(from, before.size());
    if (!all_plain(from, to)) return false;
    const bool carried = as_carried(from, to);
    if (carried && ids_follow && from > 0) {
      const std::uint64_t root_id = nodes_[from - 1].node_id;
      if (!clean_ids_.holds(root_id + 1, now.size()) && !scene_.clean_run(root_id + 1, now.size()))
        for (std::uint64_t k = 1; k <= now.size(); ++k)
          if (clean_slot(root_id + k) == kNone) return false;
    } else if (carried) {
      for (const RetainedNode& n : now)
        if (clean_slot(n.node_id) == kNone) return false;
    } else {
      for (std::size_t i = 0; i < now.size(); ++i)
        if (!same_place(now[i], before[i]) || clean_slot(now[i].node_id) == kNone) return false;
    }
    if (!texts_stand(from, to)) return false;
    if (asks_more_)
      for (const RetainedNode& n : now)
        if (!passes_request(n.node_id, scene_.slot_of(n.node_id))) return false;
    return true;
  }

 private:
  // What the retained records tell alone: the same node, laid out in the
  // same place.
  [[nodiscard, gnu::always_inline]] static bool same_place(const RetainedNode& now,
                                                           const RetainedNode& before) {
    return now.node_id == before.node_id && same_rect(now.laid_rect, before.laid_rect);
  }

  // Whether every record of [from, to) holds its old record's id and
  // boxes as it was carried: the relayout vouches for the carried runs,
  // and no read-back reached the records.
  [[nodiscard]] bool as_carried(std::uint64_t from, std::uint64_t to) {
    if (stretch_.carried && stretch_.holds(from, to)) return true;
    return reach_ != nullptr && to <= reach_->rest_from && read_again_.in(from, to).empty();
  }

  // Whether every record of [from, to) is placed where its layout says.
  [[nodiscard]] bool all_plain(std::uint64_t from, std::uint64_t to) {
    if (stretch_.plain && stretch_.holds(from, to)) return true;
    if (request_.visits) return placed_.in(from, to).empty();
    return std::all_of(nodes_.begin() + static_cast<std::ptrdiff_t>(from),
                       nodes_.begin() + static_cast<std::ptrdiff_t>(to), plain_semantics);
  }

  // Whether every text of [from, to) still lays out as the scene shows it.
  [[nodiscard]] bool texts_stand(std::uint64_t from, std::uint64_t to) {
    if (!request_.text_unchanged) return true;
    if (request_.visits == nullptr)
      return std::all_of(nodes_.begin() + static_cast<std::ptrdiff_t>(from),
                         nodes_.begin() + static_cast<std::ptrdiff_t>(to),
                         [this](const RetainedNode& n) { return !n.text || text_unchanged(n); });
    for (const std::uint32_t i : texts_.in(from, to)) {
      if (i >= nodes_.size()) base::fatal("settle: a text visit beyond the node list");
      if (!text_unchanged(nodes_[i])) return false;
    }
    return true;
  }

  // The node's scene slot while no write since the scene's last pass waits
  // on it, kNone otherwise.
  [[nodiscard, gnu::always_inline]] std::uint32_t clean_slot(std::uint64_t id) const {
    if (clean_ids_.holds(id, 1)) return clean_ids_.slot_of(id);
    const std::uint32_t slot = scene_.slot_of(id);
    return slot == kNone || scene_.dirty(slot) ? kNone : slot;
  }

  [[nodiscard]] bool text_unchanged(const RetainedNode& n) const {
    return request_.text_unchanged(n.node_id);
  }

  [[nodiscard]] bool passes_request(std::uint64_t id, std::uint32_t slot) const {
    const auto listed = [id](std::span<const std::uint64_t> ids) {
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    if (listed(request_.first_ids) || listed(request_.second_ids)) return false;
    return !request_.check_colors || !scene_.base_color(slot, prop::kFill);
  }

  // Ids whose nodes hold slots that follow one another from `slot`, none
  // dirty, as the scene answered for them: `count` from `first`, none
  // when it answered no.
  struct CleanIds {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::uint32_t slot = kNone;

    [[nodiscard]] bool holds(std::uint64_t id, std::uint64_t n) const {
      const std::uint64_t at = id - first;
      return at < count && n <= count - at;
    }
    [[nodiscard]] std::uint32_t slot_of(std::uint64_t id) const {
      return slot + static_cast<std::uint32_t>(id - first);
    }
  };

  // The records [from, to) of the runs last asked about together, and
  // whether they are all carried as they were and all placed where their
  // layout says; and those runs.
  struct Stretch {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool carried = false;
    bool plain = false;
    std::span<const ReuseRecord> runs;

    [[nodiscard]] bool holds(std::uint64_t first, std::uint64_t end) const {
      return first >= from && end <= to;
    }
  };

  const Scene& scene_;
  const SettleRequest& request_;
  std::span<const RetainedNode> nodes_;
  IndexCursor placed_;
  IndexCursor texts_;
  const ReadBackReach* reach_;
  IndexCursor read_again_;
  bool asks_more_;
  CleanIds clean_ids_;
  Stretch stretch_;
  // Whether the stretch passed every test of its records but the roots'
  // frames.
  bool vouched_ = false;
  // The ids up to which the scene was asked for a stretch.
  std::uint64_t asked_to_ = 0;
};

// The test of a run's first node: the scene's frame of it is its layout
// place in its parent, less the parent's scroll offset, and no reorder
// motion shifts it. The rows of a list are runs under one parent, whose
// offset is found once for all of them: nothing writes the scroll table or
// the node list while the runs are settled.
class RootTest {
 public:
  RootTest(const SettleRecords& records, std::span<const RetainedNode> nodes)
      : records_(records), nodes_(nodes), rows_shift_(!records.motion.growth_states.empty()) {}

  // Whether the node at `index`, which holds `slot`, stands in place.
  // Inline: a steady commit asks it of every run.
  [[nodiscard, gnu::always_inline]] bool in_place(std::uint64_t index, std::uint32_t slot) {
    const RetainedNode& now = nodes_[index];
    const Rect frame = records_.motion.scene.frame_at(slot, now.node_id);
    const Point offset = now.parent ? parent_offset(*now.parent) : Point{};
    const Rect placed{now.local_pos.x - offset.x, now.local_pos.y - offset.y, now.size.x,
                      now.size.y};
    // Only a growing list shifts its rows.
    return same_rect(std::bit_cast<std::array<float, 4>>(frame),
                     std::bit_cast<std::array<float, 4>>(placed)) &&
           (!rows_shift_ ||
            row_reorder_shift(records_.motion, nodes_, static_cast<std::uint32_t>(index)) == 0.0);
  }

 private:
  [[nodiscard]] Point parent_offset(std::uint32_t parent) {
    if (parent != parent_) {
      parent_ = parent;
      const ScrollState* s = scroll_state_at(records_.tree, records_.scroll, nodes_[parent].path);
      offset_ = s ? Point{static_cast<float>(s->x), static_cast<float>(s->y)} : Point{};
    }
    return offset_;
  }

  const SettleRecords& records_;
  std::span<const RetainedNode> nodes_;
  bool rows_shift_;
  // The parent whose scroll offset `offset_` holds, kNone for none yet.
  std::uint32_t parent_ = kNone;
  Point offset_;
};

// The settled ranges, each range that continues the last one in both lists
// joining it. The last range is held apart from the list until one breaks
// from it, which most rows of a list do not.
class SettledRanges {
 public:
  // `run` holds at least one record.
  void add(const SettledRun& run) {
    if (held_.count != 0 && held_.new_start + held_.count == run.new_start &&
        held_.old_start + held_.count == run.old_start) {
      held_.count += run.count;
      return;
    }
    if (held_.count != 0) ranges_.push_back(held_);
    held_ = run;
  }

  [[nodiscard]] std::vector<SettledRun> take() && {
    if (held_.count != 0) ranges_.push_back(held_);
    return std::move(ranges_);
  }

 private:
  std::vector<SettledRun> ranges_;
  // The last range, none while it holds no record.
  SettledRun held_;
};

// Settles each run of a stretch the record test vouched for whole, or
// all but its root where the scene shows that elsewhere: one loop over
// the runs, which are most of a steady commit's, asking of each only what
// the stretch left. Its runs follow one another from `from` in the new
// list, each holding a record or more, with ids that follow on; the old
// list and the paths are each run's own.
void settle_vouched(const VouchedRuns& vouched, std::span<const RetainedNode> old_nodes,
                    RootTest& root_test, SettledRanges& out) {
  for (const ReuseRecord& r : vouched.runs) {
    if (r.path_unchanged != 1 || !inside(r.old_start, r.count, old_nodes.size())) continue;
    const auto slot = vouched.slot + static_cast<std::uint32_t>(r.new_start - vouched.from);
    const std::uint64_t from = root_test.in_place(r.new_start, slot) ? 0 : 1;
    if (from < r.count) out.add({r.new_start + from, r.old_start + from, r.count - from});
  }
}

}  // namespace

std::vector<SettledRun> settle_reused_runs(const SettleRecords& records,
                                           std::span<const RetainedNode> old_nodes,
                                           std::span<const RetainedNode> new_nodes,
                                           std::span<const ReuseRecord> runs,
                                           const SettleRequest* request) {
  if (request == nullptr) return {};
  RecordTest test(records.motion.scene, *request, new_nodes);
  RootTest root_test(records, new_nodes);
  SettledRanges out;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const ReuseRecord& r = runs[k];
    if (r.path_unchanged != 1 || r.count == 0 || !inside(r.old_start, r.count, old_nodes.size()) ||
        !inside(r.new_start, r.count, new_nodes.size()))
      continue;
    test.ask_stretch(runs.subspan(k));
    if (const VouchedRuns v = test.vouched_runs(runs.subspan(k)); !v.runs.empty()) {
      settle_vouched(v, old_nodes, root_test, out);
      k += v.runs.size() - 1;
      continue;
    }
    // The root's test includes the test of every record, so the rest of
    // the run starts after it either way.
    const std::uint32_t slot = test.settled_slot(r.new_start, old_nodes[r.old_start]);
    const bool root = slot != kNone && root_test.in_place(r.new_start, slot);
    if (!root && !request->first_ids.empty()) continue;
    const std::uint64_t from = root ? 0 : 1;
    if (from < r.count &&
        test.all_settle(r.new_start + 1, old_nodes.subspan(r.old_start + 1, r.count - 1),
                        r.ids_follow))
      out.add({r.new_start + from, r.old_start + from, r.count - from});
  }
  return std::move(out).take();
}

}  // namespace tarn::commit
