#include "tarn/runtime/interaction/touch_arbiter.h"

namespace tarn {

namespace {

using Phase = TouchArbiterPhase;

TouchAction action(CaptureEffect kind, std::uint64_t id) {
  return TouchAction{kind, 0, 0.0f, id, 0.0};
}

}  // namespace

std::vector<TouchAction> TouchArbiter::step(const TouchEvent& event) {
  if (const auto* e = std::get_if<TouchTargets>(&event)) {
    on_targets(*e);
    return {};
  }
  if (const auto* e = std::get_if<TouchStart>(&event)) return on_start(*e);
  if (const auto* e = std::get_if<TouchEnd>(&event)) return on_end(*e);
  if (const auto* e = std::get_if<TouchDragMove>(&event)) {
    if (phase != Phase::Tracking || e->id != target) return {};
    return {TouchAction{CaptureEffect::DragTo, claimed, e->amount, target, value}};
  }
  if (const auto* e = std::get_if<TouchScrolled>(&event)) return on_scrolled(*e);
  if (!std::get<TouchCapture>(event).keep && phase == Phase::Released) phase = Phase::Dropped;
  return {};
}

void TouchArbiter::on_targets(const TouchTargets& e) {
  if (e.primary && e.claim) {
    phase = Phase::Tracking;
    claimed = true;
    target = e.first_id;
    value = e.first_value;
    return;
  }
  if (phase == Phase::Dropped) return;
  if (e.has_second) {
    if (claimed || phase == Phase::Released) value = e.second_value;
    phase = Phase::Tracking;
    claimed = false;
    target = e.second_id;
  } else if (claimed) {
    phase = Phase::Released;
  }
}

std::vector<TouchAction> TouchArbiter::on_start(const TouchStart& e) {
  std::vector<TouchAction> out;
  if (claimed && e.press && phase != Phase::Dropped && target == e.press_id) {
    phase = Phase::Pressed;
    value = e.press_value;
    out.push_back(action(CaptureEffect::StopHorizontal, e.press_id));
    if (e.scroll) out.push_back(action(CaptureEffect::StopVertical, e.scroll_id));
    return out;
  }
  if (e.scroll) {
    phase = Phase::Pressed;
    claimed = false;
    target = e.scroll_id;
    value = e.scroll_value;
  }
  if (e.press) out.push_back(action(CaptureEffect::StopHorizontal, e.press_id));
  if (e.scroll) out.push_back(action(CaptureEffect::StopVertical, e.scroll_id));
  return out;
}

std::vector<TouchAction> TouchArbiter::on_end(const TouchEnd& e) {
  if (phase == Phase::Dropped) return {};
  phase = Phase::Released;
  if (e.end != 1 || e.id != target) return {};
  return {TouchAction{CaptureEffect::Fling, claimed, e.amount, target, 0.0}};
}

std::vector<TouchAction> TouchArbiter::on_scrolled(const TouchScrolled& e) const {
  if (phase == Phase::Dropped || e.id != target || e.claimed != claimed) return {};
  if (phase == Phase::Released)
    return {TouchAction{CaptureEffect::Coast, claimed, e.amount, target, e.offset}};
  return {TouchAction{CaptureEffect::HoldBounds, e.claimed, 0.0f, target, e.offset}};
}

}  // namespace tarn
