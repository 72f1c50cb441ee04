// The frame's commit: the driver's three paths, the rebuild for a new zoom,
// focus against the new tree, apply, and the budget line.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarn/el/build_record.h"
#include "tarn/runtime/commit/apply.h"
#include "tarn/runtime/commit/build_scratch.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/commit_path.h"
#include "tarn/runtime/commit/focus_decision.h"
#include "tarn/runtime/commit/read_settle.h"
#include "tarn/runtime/commit/relayout.h"
#include "tarn/runtime/commit/remount.h"
#include "tarn/runtime/commit/remount_check.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/frame/commit_records.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/motion/flight_start.h"
#include "tarn/runtime/motion/motion_cleanup.h"
#include "tarn/runtime/paint/text_flight_sources.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/interaction/exporter.h"

namespace tarn {
namespace {

// What the view reads of its window while it builds. A window hides idle
// scroll bars and pages on a press of a scroll bar's track; the runtime is
// the window's identity for the states views keep per window.
el::BuildRecord build_record_of(const Runtime& rt) {
  return el::BuildRecord{.window_frame = true,
                         .hide_when_idle = true,
                         .jump_to_clicked_spot = false,
                         .scroll_bar_mode = el::ScrollBarMode::WhenScrolling,
                         .window_id = reinterpret_cast<std::uintptr_t>(&rt),
                         .blend_in_srgb = rt.paint.srgb_colors == SrgbColors::On};
}

}  // namespace

void Runtime::build_and_commit(AppView& view, HandlerCx& cx, CommitReasons reasons) {
  resolve_text_flight_sources(paint_records(*this), cx);
  start_requested_flights(motion, cx);
  const el::BuildRecordScope building(build_record_of(*this));
  CommitTimer timer(tls_build_scratch(), commit.budget_ms);
  commit.time = motion.clock;
  // The build takes paths over from the old list, so focus is read first. A
  // field the last build made but did not mount holds focus by its path.
  // The snapshot holds the path through the build, in the storage the last
  // commit's path left it.
  const std::optional<std::uint32_t> held = focused_element(tree, focus_state.focus);
  std::optional<std::string>& focused = focus_state.focus_snapshot;
  if (held)
    focused = tree.nodes[*held].path.view();
  else if (focus_state.focus.focused_key &&
           focus_state.editor_registry.contains(*focus_state.focus.focused_key))
    focused = focus_state.focus.focused_key;
  else
    focused.reset();
  CommitOutput out;
  commit_view(out, view, cx, reasons);
  commit_zoom(out, view, cx, reasons);
  commit_focus(out, held, focused);
  commit::apply(apply_records(*this), view, std::move(out), cx);
  clean_motion_state(paint.loops, motion.detached_reveals, motion.scene, tree.node_ids,
                     kKeptDetachedReveals);
  drop_gone_landings(motion, tree.node_ids);
  sync_live_bindings(motion.clock);
  layout_read.layout_observer = tree.summary.layout_observers;
  refresh_layout_reads(read_refresh_records(*this));
  update_focused_rows();
  // The row windows' answers wait for a paint of this tree.
  motion.row_windows.pass_at_commit = paint.pass.pass_counter;
  if (std::optional<CommitReport> report = timer.finish(reasons, BuildScratch::Clock::now())) {
    print_commit_report(stderr, *report);
  }
}

void Runtime::commit_view(CommitOutput& out, AppView& view, const HandlerCx& cx,
                          CommitReasons reasons) {
  const commit::ReuseConditions reuse{
      commit.mounted,    cx.urgency,        commit.force_full_build != 0, metrics.scale_factor,
      commit.last_scale, tree.nodes.size(), commit.last_node_count};
  const commit::CommitAsk ask{reasons.has(CommitReason::Relayout) && commit.relayout != 0,
                              commit.dirty != 0, reasons == CommitReason::Virtual};
  // The tree asks for no zoom of its own: it keeps the window's.
  out.zoom = window.content_zoom;
  switch (commit::choose_commit_path(reuse, ask)) {
    case commit::CommitPath::Relayout:
      // Its read-back gives the records new boxes, even where it is not
      // kept.
      commit.state.placeholders.drop();
      commit.laid_texts.reset();
      if (commit::relayout(relayout_records(*this), out) == commit::RelayoutAnswer::Relaid) return;
      break;
    case commit::CommitPath::Remount:
      // Remeasuring from scratch is the full build's measure step.
      if (commit::remount_path_allowed(lists, tree, motion.presence,
                                       {ask.fresh_content, reuse.force_full_build}) &&
          remount_lists(out, view) == commit::RemountAnswer::Committed)
        return;
      break;
    case commit::CommitPath::Build:
      break;
  }
  build_and_measure(out, view);
  // A view that read a rectangle the build moved is built again, so that
  // the frame shows what it reads.
  settle_layout_reads(read_refresh_records(*this), out, [&](CommitOutput& built) {
    discard_commit_outcome(std::move(built));
    built = CommitOutput{};
    build_and_measure(built, view);
  });
  out.zoom = window.content_zoom;
}

// A tree that asked for another zoom is built again at once, so that the
// frame shows the new layout size.
void Runtime::commit_zoom(CommitOutput& out, AppView& view, const HandlerCx& cx,
                          CommitReasons reasons) {
  const float zoom = commit::clamp_commit_zoom(out.zoom);
  if (zoom == window.content_zoom) return;
  window.content_zoom = zoom;
  const float width = window.physical_width / zoom;
  const float height = window.physical_height / zoom;
  const float scale = zoom * window.host_scale;
  const bool scale_same = scale == metrics.scale_factor;
  if (!(width == metrics.logical_width && height == metrics.logical_height && scale_same)) {
    // Texts were shaped at the old scale.
    if (!scale_same) {
      texts.text_caches[0].clear();
      texts.text_caches[1].clear();
    }
    adopt_logical_metrics(width, height, scale, scale_same);
    commit.relayout = 1;
  }
  commit.needed = 1;
  discard_commit_outcome(std::move(out));
  out = CommitOutput{};
  commit_view(out, view, cx, reasons);
}

// Focus moves among the new list's nodes, which apply installs next.
void Runtime::commit_focus(CommitOutput& out, std::optional<std::uint32_t> held,
                           const std::optional<std::string>& focused) {
  // A relayout built nothing and keeps the registry as it was.
  const bool built = out.field_states.has_value();
  FieldStateTable old_registry;
  if (built)
    old_registry = std::exchange(focus_state.editor_registry, std::move(*out.field_states));
  const FieldStateTable& before = built ? old_registry : focus_state.editor_registry;
  std::vector<std::uint32_t> walked;
  const std::span<const std::uint32_t> old_fields =
      summary_nodes(tree.summary, tree.summary.edit_fields,
                    std::span<const RetainedNode>(tree.nodes), holds_edit_field, walked);
  commit::note_vanished_editors(focus_state.vanished_editors, tree.nodes, old_fields, out.nodes,
                                focus_state.editor_registry);
  const std::optional<std::vector<std::uint32_t>> new_fields =
      out.edit_fields
          ? std::exchange(out.edit_fields, std::nullopt)
          : edit_field_nodes(out.nodes, tree.summary, tree.nodes.size(), out.reuse_records);
  commit::FocusDecision decision = commit::decide_focus(commit::FocusInputs{
      tree.nodes,
      out.nodes,
      held,
      focused ? std::optional<std::string_view>(*focused) : std::nullopt,
      focus_state.focus.focus_visible,
      std::exchange(focus_state.pending_focus_request, std::nullopt),
      std::exchange(focus_state.deferred_focus_request, std::nullopt),
      modal.trap_root,
      modal.mask ? std::span<const std::uint8_t>(*modal.mask) : std::span<const std::uint8_t>(),
      focus_state.vanished_editors,
      &before,
      &focus_state.editor_registry,
      new_fields ? std::optional<std::span<const std::uint32_t>>(*new_fields) : std::nullopt,
  });
  focus_state.deferred_focus_request = decision.deferred;
  focus_state.focus_lost = decision.focus_lost;
  if (decision.target || focused)
    tarn::focus_set(focus_move_records(*this, out.nodes), std::move(decision.target),
                    decision.focus_visible != 0);
  commit::drop_gone_editors(focus_state.vanished_editors);
}

void Runtime::update_focused_rows() {
  const std::optional<std::string_view> focused =
      focus_state.focus.focused_key
          ? std::optional<std::string_view>(*focus_state.focus.focused_key)
          : std::nullopt;
  for (auto& [path, entry] : lists.entries())
    commit::update_focused_row(entry, path, tree.nodes, focused);
}

void Runtime::send_finished_interaction(FinishedInteraction finished) {
  if (finished.exported) {
    finished.record.nodes = tree.nodes.size();
    send_interaction_record(std::move(finished.record));
  }
  send_due_rollups(interactions, false);
}

}  // namespace tarn
