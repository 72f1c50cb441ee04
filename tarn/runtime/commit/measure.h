#pragma once

// The measure step: builds the view, checks and walks the built tree,
// flattens it and lays it out, in passes until every virtual list's window
// covers its viewport. After kMaxMeasurePasses the pass is kept as it is,
// with one warning line, so that rows that never settle cannot hang the
// UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarn-layout/store.h"
#include "tarn/memo/deps.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/memo/store.h"
#include "tarn/runtime/commit/build_context.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/laid_texts.h"
#include "tarn/runtime/commit/list_measure.h"
#include "tarn/runtime/commit/relayout_root.h"

namespace tarn {

class TextContext;
struct RetainedNode;

namespace commit {

inline constexpr std::uint64_t kMaxMeasurePasses = 16;

enum class MeasurePhase : std::uint8_t { First = 0, Settling = 1, Final = 2 };

// One commit's context, built from the runtime.
struct CommitCx {
  explicit CommitCx(CommitState& s) : state(s) {}

  BuildContext build;
  std::span<RetainedNode> old_nodes;
  // The runtime's list that `old_nodes` views whole, when the commit may
  // take its storage over for the new list.
  std::vector<RetainedNode>* old_list = nullptr;
  std::vector<RetainedNode> node_buffer;  // the spare list, built over (`spare_nodes.h`)
  LayoutStore store;
  CommitState& state;
  MemoStore memo;
  // When present, key warnings are kept here instead of being printed.
  std::optional<std::vector<std::string>> warnings;
  // The runtime's virtual lists; a commit without one expands no list.
  VirtualListTable* virtual_lists = nullptr;
  // The scroll offsets the lists' windows follow, by viewport node id.
  ScrollTable* scroll_states = nullptr;
  std::uint64_t generation = 0;  // the stamp of the row heights measured
  std::vector<ExpandedList> expanded;
  // What the view's layout reads see: the last commit's answers.
  CompareContext reads;
  // The keys the latest build of the view read.
  std::vector<std::string> read_keys;
  MeasurePhase phase = MeasurePhase::First;
  std::uint64_t pass = 0;
  // The key path of the focused element.
  std::optional<std::string> focus_path;
  // The states of the fields the pass built but did not mount.
  FieldStateTable field_states;
  // What the lay-out of the last commit applied told of the old list, while
  // nothing laid out over that list since. The first pass takes it: a pass
  // thrown away hands back what it laid out.
  std::optional<LaidTexts> last_laid;
};

// The result of the measure step, handed to the apply step.
struct MeasuredView {
  std::vector<RetainedNode> nodes;
  LayoutStore store;
  std::uint32_t root_slot = 0;
  std::vector<ReusePair> reuse_pairs;
  std::vector<MemoRun> memo_runs;
  MemoStore memo;
  std::optional<std::vector<std::string>> warnings;
  std::uint64_t passes = 0;
  // The runs of the previous node list moved over whole.
  std::vector<ReuseRecord> reuse_records;
  // The row paths of rows that left their lists' windows in this commit.
  std::vector<std::string> pass_keys;
  // The layout keys the view read while it built.
  std::vector<std::string> read_keys;
  // The states of the active fields built but not mounted, by path.
  FieldStateTable field_states;
  // What the relayout found of the nodes, by index.
  RelayoutVisits visits;
  // The nodes that hold an edit field, in tree order, when the flatten
  // made every node; none otherwise.
  std::optional<std::vector<std::uint32_t>> edit_fields;
};

// The phase of pass `n` (from 1).
[[nodiscard]] MeasurePhase phase_of_pass(std::uint64_t n);

MeasuredView measure(CommitCx cx, std::unique_ptr<TextContext>& text, std::uint64_t start_pass);

}  // namespace commit
}  // namespace tarn
