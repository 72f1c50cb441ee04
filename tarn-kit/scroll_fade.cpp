/*
 * Works out a scroll bar's next fade state and opacity write as pure functions, with no timer and
 * nothing kept between calls. A layout report goes through fade_on_metrics, which judges the
 * thumb's motion from the old state and then picks one branch for the new one; pointer events use
 * the other two entry points. The caller has to store `next` and pass it back, since the deadlines
 * live inside it as absolute times.
 */
#include "tarn-kit/scroll_fade.h"

namespace tarn::kit {
namespace {

// How long before a program's end its fade begins.
constexpr double kFadeLength = 0.35;
// How long thumb changes glide after the content changed.
constexpr double kGlide = 0.5;

double seconds(std::chrono::nanoseconds d) {
  return std::chrono::duration<double>(d).count();
}

OpacityCommand animate(float v) {
  return {OpacityCommand::Kind::Animate, v, {}};
}
OpacityCommand set(float v) {
  return {OpacityCommand::Kind::Set, v, {}};
}
OpacityCommand show_hold_fade(std::chrono::nanoseconds hold) {
  return {OpacityCommand::Kind::ShowHoldFade, 1.0f, hold};
}

const fade::Auto* as_auto(const FadeState& s) {
  return std::get_if<fade::Auto>(&s);
}

Glide glide_of(const FadeState& s) {
  if (const auto* p = std::get_if<fade::Pinned>(&s)) return p->glide;
  if (const auto* a = as_auto(s)) return a->glide;
  return std::nullopt;
}

// The phase shows the bar now: held, lingering, or fading but not done.
bool showing(const FadePhase& phase, double now) {
  // A finished fade stays Fading rather than turning Hidden, so its end is compared with the
  // clock; at exactly `done` the bar counts as gone.
  if (const auto* f = std::get_if<fade::Fading>(&phase)) return f->done > now;
  return std::holds_alternative<fade::Held>(phase) ||
         std::holds_alternative<fade::Lingering>(phase);
}

// The thumb flags and the next glide of a metrics report.
struct Motion {
  bool animate = false;
  bool force = false;
  Glide glide;
};

// Content that changed at 2.0 stores a glide until 2.5, so a report at 2.2 with no new change
// still animates and keeps 2.5. Scrolling, a resize or a new tree ends the glide, and `force` then
// makes an unfinished one land even if the thumb's length stayed the same.
Motion thumb_motion(const FadeState& s, const MetricsMessage& m) {
  const Glide current = glide_of(s);
  const bool pending = current && *current > m.now;
  if (!m.visible || m.scrolling || m.tree_changed || m.resized) return {false, pending, {}};
  if (!m.content_changed && !pending) return {};
  const bool shown = std::holds_alternative<fade::Pinned>(s) ||
                     (as_auto(s) != nullptr && showing(as_auto(s)->phase, m.now));
  if (shown) return {true, false, m.content_changed ? Glide{m.now + kGlide} : current};
  if (as_auto(s) != nullptr) return {false, pending, {}};
  return {};
}

FadePhase scheduled(const MetricsMessage& m) {
  // At now 10 with a hold of 750 ms, `done` is 11.1 and the fade itself begins at 10.75.
  return fade::Fading{m.now + seconds(m.hold) + kFadeLength};
}

// The phase a bar in use keeps: a fade already under way turns into the
// linger it would have had.
FadePhase kept_visible(const FadePhase& phase, double now) {
  // With `done` at 11.1, a report at 10.5 gives a linger until 10.75; at 10.9 that moment has
  // passed and the bar is held instead, as it is after an expired linger.
  if (const auto* l = std::get_if<fade::Lingering>(&phase); l && l->until > now) return *l;
  if (const auto* f = std::get_if<fade::Fading>(&phase)) {
    if (f->done - kFadeLength > now) return fade::Lingering{f->done - kFadeLength};
  }
  return fade::Held{};
}

FadeStep in_use(const FadeState& s, const MetricsMessage& m, Glide glide) {
  FadePhase phase = fade::Held{};
  if (m.scrolling && !m.tree_changed) {
    phase = fade::Lingering{m.now + seconds(m.hold)};
  } else if (const auto* a = as_auto(s)) {
    phase = kept_visible(a->phase, m.now);
  }
  return {fade::Auto{glide, phase}, animate(1.0f)};
}

FadeStep idle(const FadeState& s, const MetricsMessage& m, Glide glide) {
  if (m.scrolling && !m.tree_changed) {
    return {fade::Auto{glide, scheduled(m)}, show_hold_fade(m.hold)};
  }
  // Without a reschedule the phase passes through with no command, so a layout does not restart a
  // running program. Held has no end of its own here and waits for a scroll or fade_on_release.
  if (const auto* a = as_auto(s)) {
    const bool reschedule =
        m.tree_changed && (m.scrolling || m.geometry_changed) && showing(a->phase, m.now);
    if (reschedule) return {fade::Auto{glide, scheduled(m)}, show_hold_fade(m.hold)};
    return {fade::Auto{glide, a->phase}, std::nullopt};
  }
  const FadePhase hidden = fade::Hidden{m.now};
  if (std::holds_alternative<fade::Pinned>(s)) {
    return {fade::Auto{glide, hidden}, m.tree_changed ? set(0.0f) : animate(0.0f)};
  }
  // Entering Unscrollable wrote an opacity of 1, so without this write a bar that just became
  // scrollable would show at once.
  return {fade::Auto{glide, hidden}, set(0.0f)};
}

FadeStep pinned(const FadeState& s, const MetricsMessage& m, Glide glide) {
  std::optional<OpacityCommand> command = set(1.0f);
  if (std::holds_alternative<fade::Pinned>(s)) {
    command.reset();
  } else if (as_auto(s) != nullptr && !m.tree_changed) {
    command = animate(1.0f);
  }
  return {fade::Pinned{glide}, command};
}

}  // namespace

FadeStep fade_on_metrics(const FadeState& state, const MetricsMessage& m) {
  const Motion motion = thumb_motion(state, m);
  FadeStep step;
  if (!m.visible) {
    const bool already = std::holds_alternative<fade::Unscrollable>(state);
    step = {fade::Unscrollable{}, already ? std::nullopt : std::optional{set(1.0f)}};
  } else if (!m.autohide) {
    step = pinned(state, m, motion.glide);
  } else if (m.dragging || m.active) {
    step = in_use(state, m, motion.glide);
  } else {
    step = idle(state, m, motion.glide);
  }
  // Set last, because each branch above replaces the whole step.
  step.animate = motion.animate;
  step.force = motion.force;
  return step;
}

FadeStep fade_on_activate(const FadeState& state) {
  const fade::Auto* a = as_auto(state);
  if (a == nullptr) return {state, std::nullopt};
  FadePhase phase = a->phase;
  if (std::holds_alternative<fade::Hidden>(phase)) {
    phase = fade::Held{};
  } else if (const auto* f = std::get_if<fade::Fading>(&phase)) {
    // No clock is passed in, so this moment may already lie in the past; kept_visible turns such a
    // linger into Held when a report next finds the bar in use.
    phase = fade::Lingering{f->done - kFadeLength};
  }
  return {fade::Auto{a->glide, phase}, animate(1.0f)};
}

FadeStep fade_on_release(const FadeState& state, bool idle, double last_time,
                         std::chrono::nanoseconds hold) {
  const fade::Auto* a = as_auto(state);
  if (a == nullptr || !idle) return {state, std::nullopt};
  return {fade::Auto{a->glide, fade::Fading{last_time + seconds(hold) + kFadeLength}},
          show_hold_fade(hold)};
}

}  // namespace tarn::kit
