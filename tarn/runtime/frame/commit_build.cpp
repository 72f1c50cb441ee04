// The runtime's entries to the build paths: the full build and the
// remount of the virtual lists' windows.
#include <utility>

#include "tarn/runtime/commit/build_context.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/measure.h"
#include "tarn/runtime/commit/memo_reuse.h"
#include "tarn/runtime/commit/remount.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/paint/clear_color.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

void Runtime::build_context(BuildContext& out, AppView& view) const {
  out.scale = metrics.scale_factor;
  out.width = metrics.logical_width;
  out.height = metrics.logical_height;
  out.fit_height = metrics.follow_size != 0;
  out.view = &view;
  if (window.popup_menu.view) out.popup_menu = &window.popup_menu;
  if (window.caption_state.direction == 0) {
    out.caption = window.caption_state;
    // The glyphs take the colour that reads on what the strip paints
    // behind them, which need not be the content root's fill.
    const bool dark =
        caption_backdrop_is_dark(metrics, tree, paint, motion, window.caption_state.height);
    out.caption_glyph = dark ? Color{1.0f, 1.0f, 1.0f, 1.0f} : Color{0.0f, 0.0f, 0.0f, 1.0f};
  }
}

commit::CommitCx Runtime::begin_commit(AppView& view) {
  commit::CommitCx cx(commit.state);
  build_context(cx.build, view);
  cx.old_nodes = tree.nodes;
  cx.old_list = &tree.nodes;
  // The buffer of the list the last commit replaced holds the new one.
  cx.node_buffer = std::exchange(tree.spare_nodes, {});
  // The context's own stores are fresh, so a swap leaves the runtime's
  // fresh ones without building and dropping two more.
  std::swap(cx.store, layout);
  std::swap(cx.memo, memo);
  cx.virtual_lists = &lists;
  cx.scroll_states = &scroll.states;
  cx.generation = ++commit.generation;
  cx.reads.layout = layout_read.layout_reads.answers;
  cx.reads.selection_rects = layout_read.layout_reads.selection_rects;
  cx.focus_path = focus_state.focus.focused_key;
  // Whatever this commit does to the tree's records, the next one finds
  // them otherwise than the last apply told.
  cx.last_laid = std::exchange(commit.laid_texts, std::nullopt);
  return cx;
}

void Runtime::build_and_measure(CommitOutput& out, AppView& view) {
  commit::MeasuredView measured = commit::measure(begin_commit(view), texts.text, 0);
  memo = std::move(measured.memo);
  out.nodes = std::move(measured.nodes);
  out.store = std::move(measured.store);
  out.root_slot = measured.root_slot;
  out.reuse_pairs = std::move(measured.reuse_pairs);
  out.reuse_records = std::move(measured.reuse_records);
  out.memo_runs = std::move(measured.memo_runs);
  out.visits = std::move(measured.visits);
  out.edit_fields = std::move(measured.edit_fields);
  out.passes = measured.passes;
  out.field_states = std::move(measured.field_states);
  out.read_requests.clear();
  for (std::string& key : measured.read_keys)
    out.read_requests.push_back(LayoutReadRequest{ReadCompare::Plain, {}, std::move(key)});
}

void Runtime::discard_commit_outcome(CommitOutput output) {
  // What the outcome's flatten left pending stands in its own lists.
  commit.state.placeholders.drop();
  memo_reuse_children(tree.nodes, output.nodes, output.reuse_records, output.reuse_pairs);
  layout = std::move(output.store);
  commit::MemoMap& memo_map = commit.state.memo;
  if (output.memo_runs) {
    output.memo_runs->clear();
    memo_map.runs = std::move(*output.memo_runs);
  }
  output.reuse_records.clear();
  memo_map.moved_runs = std::move(output.reuse_records);
}

commit::RemountAnswer Runtime::remount_lists(CommitOutput& out, AppView& view) {
  // A remount moves and lays out records the spare list knows nothing of.
  commit.state.placeholders.drop();
  commit::MeasuredView measured;
  const commit::RemountAnswer answer = commit::remount(begin_commit(view), texts.text, measured);
  memo = std::move(measured.memo);
  if (answer != commit::RemountAnswer::Committed) {
    layout = std::move(measured.store);
    return answer;
  }
  out.nodes = std::move(measured.nodes);
  out.store = std::move(measured.store);
  out.root_slot = measured.root_slot;
  out.reuse_records = std::move(measured.reuse_records);
  out.memo_runs = std::move(measured.memo_runs);
  out.visits = std::move(measured.visits);
  out.pass_keys = std::move(measured.pass_keys);
  out.field_states = std::move(measured.field_states);
  out.passes = 0;
  return answer;
}

}  // namespace tarn
