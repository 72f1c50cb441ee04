#include "tarn/runtime/commit/measure.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "tarn-text/context.h"
#include "tarn-text/thread_slot.h"
#include "tarn/el/el.h"
#include "tarn/memo/scope.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/app_view.h"
#include "tarn/runtime/commit/build_scratch.h"
#include "tarn/runtime/commit/caption_button.h"
#include "tarn/runtime/commit/flatten.h"
#include "tarn/runtime/commit/memo_reuse.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/commit/sibling_keys.h"
#include "tarn/runtime/commit/spare_nodes.h"
#include "tarn/runtime/commit/text_layout.h"
#include "tarn/runtime/commit/tree_depth.h"
#include "tarn/runtime/key_index/duplicate_warnings.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {
namespace {

constexpr std::string_view kFrameKey = "tarn-frame";

// The runtime's text context in the thread's slot for the length of the
// view call; whatever the slot held before comes back after it.
class ViewTextScope {
 public:
  explicit ViewTextScope(std::unique_ptr<TextContext>& text)
      : text_(text), outer_(take_thread_text_context()) {
    install_thread_text_context(std::move(text_));
  }
  ~ViewTextScope() {
    text_ = take_thread_text_context();
    install_thread_text_context(std::move(outer_));
  }
  ViewTextScope(const ViewTextScope&) = delete;
  ViewTextScope& operator=(const ViewTextScope&) = delete;

 private:
  std::unique_ptr<TextContext>& text_;
  std::unique_ptr<TextContext> outer_;
};

// The window frame around the view's root, sized to the window; a window
// that draws its own caption gets the caption row last, so that it paints
// over the content and takes the pointer first.
// An open pop-up menu comes after both, on top of everything.
El frame_root(El content, std::optional<El> popup_menu, const BuildContext& b) {
  El frame = El{}.key(std::string(kFrameKey));
  frame.style.set_width(Dimension::points(b.width));
  frame.style.set_height(b.fit_height ? Dimension::automatic() : Dimension::points(b.height));
  frame = std::move(frame).child(std::move(content));
  if (b.caption && caption_button_count(*b.caption) != 0)
    frame = std::move(frame).child(caption_row(*b.caption, b.caption_glyph, b.scale));
  if (popup_menu) frame = std::move(frame).child(std::move(*popup_menu));
  return frame;
}

El build_root(CommitCx& cx, std::unique_ptr<TextContext>& text) {
  BuildEnvironment env;
  env.scale = cx.build.scale;
  MemoScope::begin(std::exchange(cx.memo, MemoStore{}), std::move(env));
  memo_set_compare_context(cx.reads);
  El content;
  std::optional<El> popup_menu;
  {
    PhaseTimer timer(CommitPhase::View);
    ViewTextScope scope(text);
    content = cx.build.view->view();
    if (cx.build.popup_menu) popup_menu = popup_menu_overlay(*cx.build.popup_menu);
  }
  cx.read_keys = memo_read_keys();
  cx.memo = MemoScope::finish();
  return frame_root(std::move(content), std::move(popup_menu), cx.build);
}

// The sibling-key check of the root: its warnings replace the kept ones,
// or are printed. A view within the depth bound whose extent met no level
// that may repeat a key holds no duplicate, and is not walked again.
void check_root_keys(CommitCx& cx, El& root, const TreeExtent& extent) {
  const bool unique = extent.depth <= kMaxTreeDepth && extent.repeating_levels == 0;
  std::vector<KeyWarning> warnings =
      unique ? std::vector<KeyWarning>{} : check_sibling_keys(root, root.key_text.value_or("#0"));
  if (cx.warnings) {
    cx.warnings->clear();
    collect_warning_texts(std::move(warnings), *cx.warnings);
  } else if (!warnings.empty()) {
    warn_duplicate_keys(warnings);
  }
}

// A view deeper than a commit takes is left out, and the window frame
// stays empty. Answers how far the view reached, which tells whether it
// was left out; its element count sizes the new node list.
TreeExtent leave_out_deep_view(CommitCx& cx, El& root) {
  const TreeExtent extent = tree_extent(root);
  if (extent.depth > kMaxTreeDepth)
    dismantle(std::exchange(root, frame_root(El{}, std::nullopt, cx.build)));
  return extent;
}

struct PassResult {
  std::vector<RetainedNode> nodes;
  std::uint32_t root_slot = 0;
  std::vector<ReusePair> reuse_pairs;
  std::vector<ReuseRecord> moved_runs;
  std::vector<MemoRun> memo_runs;
  RelayoutVisits visits;
  std::optional<std::vector<std::uint32_t>> edit_fields;
};

PassResult flatten_and_lay_out(CommitCx& cx, El root, std::size_t elements, TextContext& text) {
  PhaseTimer timer(CommitPhase::Layout);
  cx.store.begin_frame();
  // The spare list is built over, not emptied first (`spare_nodes.h`).
  std::vector<RetainedNode> nodes = std::exchange(cx.node_buffer, {});
  // A commit with no old list takes the size from the elements, so that a
  // first frame does not move its whole list each time it grows.
  const std::size_t expected = cx.old_nodes.empty() ? elements : cx.old_nodes.size();
  nodes.reserve(std::max<std::size_t>(expected, 32));
  if (cx.old_nodes.empty()) {
    cx.store.reserve(elements);
    // Every element's path is new to the id table, which would otherwise
    // move its entries each time it grows past a power of two.
    cx.state.ids.id_by_path.reserve(cx.state.ids.id_by_path.size() + elements);
  }
  // With no old list and no spare node, the flatten makes every node.
  const NodesMade made =
      cx.old_nodes.empty() && nodes.empty() ? NodesMade::Afresh : NodesMade::Otherwise;
  FlattenCx fcx(cx.state, cx.old_nodes);
  fcx.runs_may_stay = cx.old_list != nullptr;
  // The laid-texts report reaches only the first pass of the first commit
  // after the apply that kept it, which then ended the store's frame; every
  // layout runs in a commit begun since, which takes the report, or on the
  // relayout road, which drops it.
  fcx.marks_own = cx.last_laid.has_value();
  fcx.kept = nodes.size();
  if (cx.old_nodes.empty()) {
    fcx.edit_fields.emplace();
    fcx.visits.emplace();
  }
  const FlattenResult flat = flatten_into(std::move(root), std::nullopt, 0, Inherited{}, cx.store,
                                          nodes, cx.build.scale, fcx);
  drop_kept(nodes, fcx);
  if (cx.old_list && settle_stayed_runs(*cx.old_list, nodes, fcx.moved_runs))
    cx.old_nodes = *cx.old_list;
  // The relayout's visits list the texts the carry looks at.
  ListVisits found = fcx.visits ? std::move(*fcx.visits) : find_list_visits(nodes, fcx.shaped_runs);
  const std::vector<std::uint32_t> filled =
      carry_text_layouts(cx.old_nodes, nodes, found.texts, fcx.moved_runs, text);
  if (cx.store.seen != cx.store.expected) cx.store.sweep_unclaimed();
  const RelayoutMetrics metrics{cx.build.width, cx.build.height, cx.build.scale,
                                cx.build.fit_height, cx.scroll_states};
  const std::optional<LaidTexts> last_laid = std::exchange(cx.last_laid, std::nullopt);
  std::optional<CarriedTexts> carried;
  if (last_laid) carried.emplace(fcx.moved_runs, *last_laid, filled);
  // The memo runs came over whole, as their old nodes stood.
  RelayoutVisits visits =
      relayout_root(metrics, text, cx.store, flat.slot, nodes, RunsCarried::AsOld, made,
                    std::move(found), carried ? &*carried : nullptr);
  // Only the first pass of the first build since the apply finds its report.
  visits.first_since_apply = last_laid.has_value();
  // The runs no read-back reached leave the next flatten placeholders it
  // need not write again, once this pass's commit makes the spare list.
  if (visits.read_again)
    cx.state.placeholders.pending =
        fcx.stayed.unreached(visits.read_again->entered, visits.read_again->rest_from);
  return {std::move(nodes),           flat.slot,
          std::move(fcx.reuse_pairs), std::move(fcx.moved_runs),
          std::move(fcx.memo_runs),   std::move(visits),
          std::move(fcx.edit_fields)};
}

// Expands the lists of the root with the pass's mode; the rows' builders
// run with the frame's text context, as the view does. A view whose extent
// counted no virtual list has nothing to expand, and is not walked again.
void expand_root_lists(CommitCx& cx, El& root, const TreeExtent& extent,
                       std::unique_ptr<TextContext>& text) {
  cx.expanded.clear();
  cx.field_states.clear();
  if (!cx.virtual_lists) return;
  if (extent.depth <= kMaxTreeDepth && extent.virtual_lists == 0) return;
  std::vector<std::string> warnings;
  const std::optional<std::string_view> focus_path =
      cx.focus_path ? std::optional<std::string_view>(*cx.focus_path) : std::nullopt;
  ListPassCx lcx{*cx.virtual_lists, cx.expanded,      warnings,
                 cx.warnings,       cx.generation,    cx.phase == MeasurePhase::Final,
                 cx.build.height,   cx.scroll_states, &cx.state.ids,
                 focus_path,        &cx.field_states};
  {
    // The rows' builders are the application's view code.
    PhaseTimer timer(CommitPhase::View);
    ViewTextScope scope(text);
    expand_lists(root, root.key_text.value_or("#0"), lcx);
  }
  if (cx.warnings) {
    cx.warnings->insert(cx.warnings->end(), warnings.begin(), warnings.end());
    return;
  }
  for (const std::string& w : warnings) {
    const std::string line = w + "\n";
    // A diagnostic that cannot be written is dropped: the UI must go on.
    if (std::fwrite(line.data(), 1, line.size(), stderr) == line.size()) std::fflush(stderr);
  }
}

// Whether any virtual list's window falls short of its viewport after the
// pass.
bool lists_need_pass(CommitCx& cx, const std::vector<RetainedNode>& nodes) {
  return cx.virtual_lists &&
         check_windows(cx.scroll_states, *cx.virtual_lists, cx.expanded, nodes, cx.generation);
}

void warn_unsettled(std::uint64_t passes) {
  const std::string line = fmt::format(
      "tarn: the commit's virtual lists did not settle in {} measure passes; the last pass is "
      "kept\n",
      passes);
  // A diagnostic that cannot be written is dropped: the UI must go on.
  if (std::fwrite(line.data(), 1, line.size(), stderr) == line.size()) std::fflush(stderr);
}

}  // namespace

MeasurePhase phase_of_pass(std::uint64_t n) {
  if (n <= 1) return MeasurePhase::First;
  return n <= 8 ? MeasurePhase::Settling : MeasurePhase::Final;
}

MeasuredView measure(CommitCx cx, std::unique_ptr<TextContext>& text, std::uint64_t start_pass) {
  for (std::uint64_t n = start_pass + 1;; ++n) {
    cx.phase = phase_of_pass(n);
    cx.pass = n;
    El root = build_root(cx, text);
    TreeExtent extent = leave_out_deep_view(cx, root);
    check_root_keys(cx, root, extent);
    if (extent.depth > kMaxTreeDepth) warn_deep_tree(cx.warnings, "the view");
    expand_root_lists(cx, root, extent, text);
    // Only the rows of expanded lists can make the view deeper or larger
    // than it was.
    if (!cx.expanded.empty()) {
      extent = leave_out_deep_view(cx, root);
      if (extent.depth > kMaxTreeDepth) warn_deep_tree(cx.warnings, "the view with its list rows");
    }
    PassResult pass = flatten_and_lay_out(cx, std::move(root), extent.elements, *text);
    const bool more = lists_need_pass(cx, pass.nodes);
    if (more && n - start_pass < kMaxMeasurePasses) {
      memo_reuse_children(cx.old_nodes, pass.nodes, pass.moved_runs, pass.reuse_pairs);
      make_spare(pass.nodes);
      cx.node_buffer = std::move(pass.nodes);
      continue;
    }
    if (more) warn_unsettled(n - start_pass);
    MeasuredView view;
    view.nodes = std::move(pass.nodes);
    view.store = std::move(cx.store);
    view.root_slot = pass.root_slot;
    view.reuse_pairs = std::move(pass.reuse_pairs);
    view.reuse_records = std::move(pass.moved_runs);
    view.memo_runs = std::move(pass.memo_runs);
    view.visits = std::move(pass.visits);
    view.edit_fields = std::move(pass.edit_fields);
    view.memo = std::move(cx.memo);
    view.warnings = std::move(cx.warnings);
    view.passes = n - start_pass;
    view.read_keys = std::move(cx.read_keys);
    view.field_states = std::move(cx.field_states);
    return view;
  }
}

}  // namespace tarn::commit
