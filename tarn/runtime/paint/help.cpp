/*
 * Picks the tooltip wanted this frame, steps its waiting and showing, and paints the bubble fading
 * out and the one shown. TooltipUpdate runs these steps in a fixed order, once per update. What
 * lasts between updates sits in the paint state's TooltipHelp, where a key path, a source and a
 * link number name the target; node indices are looked up again each time. tooltip_timer_step
 * links choice and drawing: it drives the pointer's delay controller and moves the state from
 * waiting to shown.
 */
#include "tarn/runtime/paint/help.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "tarn-motion/easing.h"
#include "tarn-text/paint/tooltip.h"
#include "tarn/el/extras.h"
#include "tarn/el/text_copy.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/build/primitives/shadow.h"
#include "tarn/runtime/paint/clear_color.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/glyph_run_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/region_lookup.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/timers/timer_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {
namespace {

using Phase = TooltipState::Phase;
using Piece = std::array<float, 4>;

constexpr std::string_view kTooltipWarning = "<tooltip>";

// The style's timings, or those of no style.
struct Timings {
  double delay = 0.0;
  double second = 0.0;
  double fade_in = 0.0;
  double fade_out = 0.0;
  float start_scale = 1.0f;
  bool focus = false;
};

Timings timings_of(const TooltipHelp& help, double default_delay) {
  // Without a style the fades last 0 and the scale is 1, so the tooltip appears and goes at once
  // after the delay. A style that leaves out its show delay falls back to the same default.
  if (!help.style) return {.delay = default_delay};
  const input::TooltipStyle& s = *help.style;
  return {s.show_delay.value_or(default_delay),
          s.second_duration,
          s.fade_in,
          s.fade_out,
          s.start_scale,
          s.focus};
}

const std::string* element_text(const RetainedNode& n) {
  if (!n.extras || !(*n.extras)->tooltip) return nullptr;
  return &*(*n.extras)->tooltip;
}

// The tooltip text of a node's element or of one of its links.
const std::string* tooltip_text(const RetainedNode& n, TooltipKind kind, std::uint64_t link) {
  if (kind == TooltipKind::Element) return element_text(n);
  if (!n.text || !(*n.text)->extras) return nullptr;
  const std::vector<TextLink>& links = (*(*n.text)->extras)->links;
  // Link numbers are remembered between updates, so a text that has since lost links yields null
  // here instead of reading past the end.
  if (link >= links.size() || !links[link].tooltip) return nullptr;
  return &*links[link].tooltip;
}

// The pop-up menu counts as open while it holds or awaits a menu.
bool popup_open(const WindowState& window) {
  return window.popup_menus.open != nullptr || !window.popup_menus.waiting.empty();
}

bool same_target(const TooltipState& s, const TooltipTarget& t) {
  return s.key_path == t.key_path && s.source == t.source && s.link == t.link;
}

// The hint machine's name for a target: a link's tooltip is told apart
// from its text's own by the link's number.
DelayTarget hint_target(const TooltipTarget& t) {
  if (t.source == TooltipKind::Link) return {t.key_path, t.link};
  return {t.key_path, std::nullopt};
}

bool shows(TooltipTargetKind kind) {
  return kind == TooltipTargetKind::Show || kind == TooltipTargetKind::Focused ||
         kind == TooltipTargetKind::Pinned;
}

bool overlaps(const Vec4& r, const Piece& p) {
  // Rectangles are held as edges: left, top, right, bottom. The comparisons are strict, so two
  // that merely touch do not overlap.
  return r.x < p[2] && p[0] < r.z && r.y < p[3] && p[1] < r.w;
}

// The parts of `piece` outside `cut`: above, below, then left and right
// of it in the band they share.
void cut_out(const Piece& piece, const Vec4& cut, std::vector<Piece>& out) {
  const auto [x0, y0, x1, y1] = piece;
  if (!overlaps(cut, piece)) {
    out.push_back(piece);
    return;
  }
  // Cutting {20, 10, 60, 30} out of {0, 0, 100, 50} leaves {0, 0, 100, 10} above, {0, 30, 100, 50}
  // below, {0, 10, 20, 30} left and {60, 10, 100, 30} right. The four never overlap, and a cut
  // that covers the whole piece leaves nothing.
  const float top = std::max(y0, cut.y);
  const float bottom = std::min(y1, cut.w);
  if (cut.y > y0) out.push_back({x0, y0, x1, cut.y});
  if (cut.w < y1) out.push_back({x0, cut.w, x1, y1});
  if (cut.x > x0) out.push_back({x0, top, cut.x, bottom});
  if (cut.z < x1) out.push_back({cut.z, top, x1, bottom});
}

Piece box_of(const Vec4& r) {
  return {r.x, r.y, r.z, r.w};
}

// One update of the tooltip and the help list.
class TooltipUpdate {
 public:
  TooltipUpdate(const PaintCx& px, PointerInput& pointer, WarnedOnce& warned_once)
      : px_(px),
        pointer_(pointer),
        warned_once_(warned_once),
        help_(px.paint.tooltip_help),
        t_(timings_of(help_, pointer.hover_hint_delay)) {}

  // The target has to be known before the timer step, and that step must run before drawing
  // because it can turn last update's bubble into the fading one. The old bubble is drawn before
  // the new one, and the wake test reads what both draws left behind.
  void run() {
    rebuild_help_list();
    choose_target();
    step_timer();
    draw_fading();
    draw_current();
    wake_while_fading();
  }

 private:
  [[nodiscard]] HitCx hit_cx() const {
    return HitCx{px_.tree, px_.paint, px_.motion, px_.modal, px_.metrics.scale_factor};
  }

  [[nodiscard]] bool reduced() const { return px_.motion.reduced_motion != 0; }

  void rebuild_help_list() {
    // Cleared before the test below, so switching the list off, or setting a style, also empties
    // it.
    help_.help.clear();
    if (!help_.help_list_on || help_.style) return;
    for (const TooltipRegion& region : px_.paint.regions.tooltip_regions)
      add_help(region);
  }

  void add_help(const TooltipRegion& region) {
    const std::optional<std::uint32_t> node = node_index_of(px_.tree, region.node_id);
    if (!node || node_in_exit(px_.tree, px_.motion, px_.paint, *node) ||
        !takes_input(px_.tree, px_.modal, *node))
      return;
    const std::string* text = tooltip_text(px_.tree.nodes[*node], region.kind, region.link);
    if (text == nullptr) return;
    std::string storage;
    const std::string shown{display_separators(*text, storage)};
    std::vector<Piece> pieces{box_of(region.rect)};
    std::vector<Piece> next;
    const std::vector<PointerRegion>& above = px_.paint.regions.pointer_regions;
    // Pointer regions from pointer_count onwards count as lying above this tooltip's region. The
    // min keeps the start inside the list if the count is larger than it.
    for (std::size_t p = std::min<std::size_t>(region.pointer_count, above.size());
         p < above.size(); ++p) {
      const std::optional<std::uint32_t> over = node_index_of(px_.tree, above[p].node_id);
      // A region whose node is no longer in the tree is not exempt and still cuts.
      if (over && in_subtree(px_.tree, *over, *node)) continue;
      next.clear();
      for (const Piece& piece : pieces)
        cut_out(piece, above[p].rect, next);
      std::swap(pieces, next);
    }
    // A partly covered tooltip gives several entries with the same text, and a fully covered one
    // gives none.
    for (const Piece& piece : pieces)
      help_.help.push_back({shown, piece});
  }

  void choose_target() {
    choose_first_target();
    const TooltipTargetKind kind = target_.kind;
    // Keyboard focus is a fallback: a pinned tooltip, one found under the pointer or one being
    // kept on has priority.
    if (kind == TooltipTargetKind::Outside || kind == TooltipTargetKind::Nothing) choose_focused();
  }

  void choose_first_target() {
    if (const std::optional<std::uint64_t> pinned = px_.paint.regions.pinned_tooltip) {
      // If the pinned node has left the tree, the choice goes on as though nothing were pinned.
      if (const std::optional<std::uint32_t> i = node_index_of(px_.tree, *pinned)) {
        set_target(TooltipTargetKind::Pinned, *i, TooltipKind::Element, 0);
        return;
      }
    }
    if (popup_open(px_.window)) {
      // An open menu lets a tooltip that is already shown stay, but no new one can start.
      if (has_current()) target_ = current_as(TooltipTargetKind::IfCurrent);
      return;
    }
    const std::optional<Point>& at = pointer_.state.position;
    // The right and bottom edges are outside: in a window 800 wide, x = 799.5 counts and x = 800
    // does not.
    if (at && at->x >= 0.0f && at->x < px_.metrics.logical_width && at->y >= 0.0f &&
        at->y < px_.metrics.logical_height) {
      choose_under_pointer(*at);
    }
  }

  void choose_under_pointer(Point at) {
    target_.kind = TooltipTargetKind::Nothing;
    const bool held = pointer_.state.held;
    if (pointer_.state.over_target == OverTarget::Yes && !held) {
      if (!has_current()) return;
      // Here the current tooltip is kept through its key alone, without asking what lies at the
      // pointer. It is lost once the key reaches no hittable element.
      if (const std::optional<std::uint32_t> i =
              element_hittable_by_key(hit_cx(), help_.state.key_path)) {
        target_ = current_as(TooltipTargetKind::Show);
        target_node_ = *i;
      }
      return;
    }
    const std::optional<TooltipHit> hit = help_target_at(hit_cx(), at);
    if (!hit) return;
    const TooltipTarget found{TooltipTargetKind::Show, std::string(px_.tree.nodes[hit->node].path),
                              hit->kind, hit->link};
    // While the pointer is held, only the target that is already current passes; a press cannot
    // start another tooltip.
    if (held && !(has_current() && same_target(help_.state, found))) return;
    if (hit->valid) {
      set_target(TooltipTargetKind::Show, hit->node, hit->kind, hit->link);
    } else {
      target_ = found;
      // A hit that is not valid cannot start a tooltip. IfCurrent makes the timer step keep it
      // only when this same target is already shown.
      target_.kind = TooltipTargetKind::IfCurrent;
    }
  }

  void choose_focused() {
    const FocusRecord& focus = px_.focus;
    if (!t_.focus || focus.focus_visible == 0 || !focus.focused_key) return;
    for (std::uint32_t i = 0; i < px_.tree.nodes.size(); ++i) {
      if (px_.tree.nodes[i].path != *focus.focused_key) continue;
      if (element_text(px_.tree.nodes[i]) && takes_input(px_.tree, px_.modal, i))
        set_target(TooltipTargetKind::Focused, i, TooltipKind::Element, 0);
      // The first node with the focused path decides, even if it has no tooltip or takes no input;
      // later nodes with that path are not tried.
      return;
    }
  }

  // True while waiting as well as while shown.
  [[nodiscard]] bool has_current() const { return help_.state.phase != Phase::Hidden; }

  [[nodiscard]] TooltipTarget current_as(TooltipTargetKind kind) const {
    const TooltipState& s = help_.state;
    return {kind, s.key_path, s.source, s.link};
  }

  void set_target(TooltipTargetKind kind, std::uint32_t node, TooltipKind source,
                  std::uint64_t link) {
    target_ = {kind, std::string(px_.tree.nodes[node].path), source, link};
    target_node_ = node;
  }

  void step_timer() {
    const bool fade_out = t_.fade_out > 0.0 && !reduced();
    tooltip_timer_step(help_, pointer_, target_, t_.delay, t_.second, px_.motion.clock, fade_out);
  }

  [[nodiscard]] TooltipRuntime painter() {
    // The answer has three cases: an empty optional means undecided, not light, so presence has to
    // be tested before the value.
    const std::optional<bool> dark = frame_background_is_dark(px_.metrics, px_.tree, px_.motion);
    return {.display_list = px_.paint.display_list.instances,
            .context = *px_.text,
            .images = px_.paint.images,
            .quads = px_.paint.content.quads,
            .paint_shadow = push_box_shadow,
            .window_width = px_.metrics.logical_width,
            .window_height = px_.metrics.logical_height,
            .scale = px_.metrics.scale_factor,
            .srgb_blend = px_.paint.srgb_colors == SrgbColors::On,
            .frame_background = !dark   ? FrameBackground::Undecided
                                : *dark ? FrameBackground::Dark
                                        : FrameBackground::Light};
  }

  Piece paint(const TooltipRecord& r, float opacity, float scale) {
    const PointRect placed = paint_tooltip(painter(), {.text = r.text,
                                                       .anchor = r.anchor,
                                                       .opacity = opacity,
                                                       .scale = scale,
                                                       .side = r.placement});
    return {placed.x, placed.y, placed.width, placed.height};
  }

  void draw_fading() {
    // The record is taken out first and put back only after it was drawn, so each early return
    // ends the fade for good.
    std::optional<TooltipRecord> fading = std::exchange(help_.fading, std::nullopt);
    if (!fading) return;
    const double p = reduced() ? 1.0 : (px_.motion.clock - fading->fade_start) / t_.fade_out;
    // Both tests are negated so that a NaN ends the fade too, as when a fade_out of 0 divides an
    // elapsed time of 0.
    if (!(t_.fade_out > 0.0) || !(p < 1.0)) return;
    const float e = cubic_bezier_ease(0.42f, 0.0f, 1.0f, 1.0f, static_cast<float>(p))[0];
    // The fade starts from the opacity and scale last drawn, so a tooltip hidden halfway through
    // its fade-in does not jump. From opacity 0.8 and scale 1 towards start scale 0.9, e = 0.25
    // gives 0.6 and 0.975.
    paint(*fading, fading->opacity * (1.0f - e),
          fading->scale + e * (t_.start_scale - fading->scale));
    help_.fading = std::move(fading);
  }

  // The node the shown tooltip belongs to: the one chosen this frame, else
  // the one its key still reaches.
  [[nodiscard]] std::optional<std::uint32_t> shown_node() const {
    const TooltipState& s = help_.state;
    // The index is reused only if the state still names the target chosen in this update. A target
    // kept as IfCurrent carries no index and goes through the key lookup.
    if (target_node_ && shows(target_.kind) && same_target(s, target_)) return target_node_;
    return element_hittable_by_key(hit_cx(), s.key_path);
  }

  void draw_current() {
    // Reset only now, after the timer step, because hide copies last update's record into the
    // fade. From here on, an early return leaves no current tooltip.
    help_.current.reset();
    const TooltipState& s = help_.state;
    if (s.phase != Phase::Shown) return;
    const std::optional<std::uint32_t> node = shown_node();
    if (!node) return;
    const RetainedNode& n = px_.tree.nodes[*node];
    const std::string* text = tooltip_text(n, s.source, s.link);
    if (text == nullptr) return;
    TooltipRecord r;
    r.text = *text;
    place(r, *node);
    // An anchor is empty only when both extents are: one 0 wide and 20 high still gets its
    // tooltip.
    if (!(r.anchor[2] > r.anchor[0]) && !(r.anchor[3] > r.anchor[1])) {
      warn_empty_anchor(std::string(n.path));
      return;
    }
    // With fade_in 0.2, a tooltip shown 0.05 ago is at q = 0.25. The clamp holds it at 1 once the
    // fade is over, and a zero fade_in or reduced motion starts it there.
    const double q = t_.fade_in > 0.0 && !reduced()
                         ? std::clamp((px_.motion.clock - s.since) / t_.fade_in, 0.0, 1.0)
                         : 1.0;
    const float e = cubic_bezier_ease(0.0f, 0.0f, 0.58f, 1.0f, static_cast<float>(q))[0];
    r.opacity = e;
    // Scale follows the same eased value as opacity: from start scale 0.9, e = 0.5 draws at 0.95.
    r.scale = t_.start_scale + (1.0f - t_.start_scale) * e;
    std::string storage;
    r.accessible_text = display_separators(r.text, storage);
    r.bubble = paint(r, r.opacity, r.scale);
    help_.current = std::move(r);
  }

  // The anchor and placement: the node's drawn rectangle when it has an
  // extent, else its laid-out one; a link's tooltip anchors on the box
  // around the link's spans.
  void place(TooltipRecord& r, std::uint32_t node) const {
    const RetainedNode& n = px_.tree.nodes[node];
    r.anchor = n.laid_rect;
    // The painted list may be shorter than the node list, hence the index check. Its rectangles
    // hold a size rather than far edges: x 10, y 20, width 30, height 40 becomes {10, 20, 40, 60}.
    if (node < px_.paint.painted.size()) {
      const Rect& d = px_.paint.painted[node].rect;
      if (d.width > 0.0f || d.height > 0.0f) r.anchor = {d.x, d.y, d.x + d.width, d.y + d.height};
    }
    if (help_.state.source == TooltipKind::Element) {
      r.placement = n.extras ? (*n.extras)->tooltip_side : std::nullopt;
      return;
    }
    r.placement = std::nullopt;
    const Vec4 at{r.anchor[0], r.anchor[1], r.anchor[2], r.anchor[3]};
    std::optional<Vec4> box;
    // A link broken over lines has several spans: {10, 0, 50, 20} and {0, 20, 30, 40} join to {0,
    // 0, 50, 40}. If no span matches the link, the anchor stays the whole node.
    for (const LinkSpanRect& span : link_span_rects(px_.scroll.states, px_.metrics, px_.tree.nodes,
                                                    node, at, paint_scale_of(px_.paint, node))) {
      if (span.link != help_.state.link) continue;
      const Vec4& s = span.rect;
      box = box ? Vec4{std::min(box->x, s.x), std::min(box->y, s.y), std::max(box->z, s.z),
                       std::max(box->w, s.w)}
                : s;
    }
    if (box) r.anchor = box_of(*box);
  }

  void warn_empty_anchor(const std::string& path) {
    // emplace reports whether the pair is new, so each path is warned about once for as long as
    // the caller keeps the set.
    if (!warned_once_.emplace(path, kTooltipWarning).second) return;
    std::fprintf(stderr,
                 "tarn: tooltip on %s skipped because its anchor rect is empty (never drawn at "
                 "origin)\n",
                 path.c_str());
  }

  void wake_while_fading() {
    const TooltipState& s = help_.state;
    const bool fading_in = s.phase == Phase::Shown && px_.motion.clock < s.since + t_.fade_in;
    const bool fading_out =
        help_.fading && px_.motion.clock < help_.fading->fade_start + t_.fade_out;
    // The deadline is the current clock, which is due at once and so asks for the next frame
    // without delay. When both bubbles fade, one entry serves them.
    if (fading_in || fading_out) insert_wake_deadline(px_.timers.deadlines, px_.motion.clock);
  }

  const PaintCx& px_;
  PointerInput& pointer_;
  WarnedOnce& warned_once_;
  TooltipHelp& help_;
  // Has to stay declared after help_: members are initialised in declaration order, and the
  // timings are read through help_.
  Timings t_;
  TooltipTarget target_;
  // An index into this update's node list, set together with target_ when a node was found; it
  // must not be kept for a later update.
  std::optional<std::uint32_t> target_node_;
};

void hide(TooltipHelp& help, double clock, bool fade_out) {
  // Only a tooltip that was shown and has a drawn record fades out; one still waiting just
  // disappears. A new fade replaces one that is still running, so at most one old bubble is on
  // screen.
  if (help.state.phase == Phase::Shown && help.current && fade_out) {
    help.fading = help.current;
    help.fading->fade_start = clock;
  }
  help.state = TooltipState{};
}

}  // namespace

void tooltip_timer_step(TooltipHelp& help, PointerInput& pointer, const TooltipTarget& target,
                        double delay, double second, double clock, bool fade_out) {
  TooltipState& s = help.state;
  DelayController& hint = pointer.delay_controller;
  const bool same = s.phase != Phase::Hidden && same_target(s, target);
  // IfCurrent keeps a tooltip only once it is shown, so a target that is still waiting is dropped
  // along with its delay.
  const bool kept = target.kind == TooltipTargetKind::IfCurrent ? same && s.phase == Phase::Shown
                                                                : shows(target.kind);
  if (!kept) {
    hide(help, clock, fade_out);
    hint.step({DelayInputKind::Clear, {}, clock}, pointer.hover_hint_wait, 0.0);
    return;
  }
  // Nothing changes for a tooltip already on screen: its start time stays, so the fade-in is not
  // restarted.
  if (same && s.phase == Phase::Shown) return;
  // A pinned tooltip shows at once; one that follows a shown tooltip
  // waits the second duration instead of the delay.
  if (!same) {
    // Must be read before hide, because s refers to help.state and hide resets it.
    const bool after_shown = s.phase == Phase::Shown;
    hide(help, clock, fade_out);
    // The wait is stored with the pointer because later updates on the same target skip this block
    // but pass it to the controller again. With delay 0.5 and second 0.1, moving from a shown
    // tooltip to another target waits 0.1; moving on from one that was still waiting takes the
    // full 0.5.
    pointer.hover_hint_wait =
        target.kind == TooltipTargetKind::Pinned ? 0.0 : (after_shown ? second : delay);
    s = {Phase::Waiting, clock,       pointer.hover_hint_wait,
         target.source,  target.link, target.key_path};
  }
  const DelayInputKind kind =
      target.kind == TooltipTargetKind::Pinned ? DelayInputKind::ShowNow : DelayInputKind::Enter;
  // Repeated on every update while the target waits; the controller judges by the clock whether
  // the wait is over.
  hint.step({kind, hint_target(target), clock}, pointer.hover_hint_wait, 0.0);
  if (hint.state() == DelayState::Active) {
    // The start time is set again here, so the fade-in counts from the moment of showing and not
    // from the start of the wait.
    s = {Phase::Shown, clock, 0.0, target.source, target.link, target.key_path};
  }
}

void update_tooltip(const PaintCx& px, PointerInput& pointer, WarnedOnce& warned_once) {
  TooltipUpdate(px, pointer, warned_once).run();
}

}  // namespace tarn
