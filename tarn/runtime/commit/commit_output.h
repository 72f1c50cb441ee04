#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn-layout/store.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/field/field_states.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

// What a commit build hands the apply step, which takes ownership.
struct CommitOutput {
  std::vector<RetainedNode> nodes;  // parents before children
  LayoutStore store;                // laid out; apply ends its frame
  std::uint32_t root_slot = 0;
  float zoom = 1.0f;  // the zoom the built tree asked for
  std::uint64_t layout_reads = 0;
  // The keys the view read the layout of while it built.
  std::vector<LayoutReadRequest> read_requests;
  std::uint8_t caret_anchor = 0;
  // The row paths of rows that left their lists' windows.
  std::vector<std::string> pass_keys;
  // The previous frame's records this one took over, and the runs carried
  // over as blocks.
  std::vector<commit::ReusePair> reuse_pairs;
  std::vector<ReuseRecord> reuse_records;
  // The memoised runs of the built tree; none when the commit flattened
  // nothing (a relayout), which leaves the memo map as it is.
  std::optional<std::vector<commit::MemoRun>> memo_runs;
  std::uint64_t passes = 0;  // the measure passes the build took
  // The states of the active fields the build made but did not mount; none
  // when it built nothing (a relayout), which keeps the runtime's.
  std::optional<FieldStateTable> field_states;
  // What the relayout found of `nodes`; none where the build did not say,
  // and a pass that needs it reads the nodes.
  std::optional<RelayoutVisits> visits;
  // The nodes of `nodes` that hold an edit field, in tree order, when the
  // build made every node; none where it did not, and the focus decision
  // finds them.
  std::optional<std::vector<std::uint32_t>> edit_fields;
};

}  // namespace tarn
