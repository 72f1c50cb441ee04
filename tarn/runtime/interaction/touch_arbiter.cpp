#include "tarn/runtime/interaction/touch_arbiter.h"

namespace tarn {

namespace {

TouchAction action(std::uint8_t kind, std::uint64_t id) {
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
    if (phase != 1 || e->id != target) return {};
    return {TouchAction{3, claimed, e->amount, target, value}};
  }
  if (const auto* e = std::get_if<TouchScrolled>(&event)) return on_scrolled(*e);
  if (!std::get<TouchCapture>(event).keep && phase == 2) phase = 3;
  return {};
}

void TouchArbiter::on_targets(const TouchTargets& e) {
  if (e.primary && e.claim) {
    phase = 1;
    claimed = true;
    target = e.first_id;
    value = e.first_value;
    return;
  }
  if (phase == 3) return;
  if (e.has_second) {
    if (claimed || phase == 2) value = e.second_value;
    phase = 1;
    claimed = false;
    target = e.second_id;
  } else if (claimed) {
    phase = 2;
  }
}

std::vector<TouchAction> TouchArbiter::on_start(const TouchStart& e) {
  std::vector<TouchAction> out;
  if (claimed && e.press && phase != 3 && target == e.press_id) {
    phase = 0;
    value = e.press_value;
    out.push_back(action(1, e.press_id));
    if (e.scroll) out.push_back(action(0, e.scroll_id));
    return out;
  }
  if (e.scroll) {
    phase = 0;
    claimed = false;
    target = e.scroll_id;
    value = e.scroll_value;
  }
  if (e.press) out.push_back(action(1, e.press_id));
  if (e.scroll) out.push_back(action(0, e.scroll_id));
  return out;
}

std::vector<TouchAction> TouchArbiter::on_end(const TouchEnd& e) {
  if (phase == 3) return {};
  phase = 2;
  if (e.end != 1 || e.id != target) return {};
  return {TouchAction{2, claimed, e.amount, target, 0.0}};
}

std::vector<TouchAction> TouchArbiter::on_scrolled(const TouchScrolled& e) const {
  if (phase == 3 || e.id != target || e.claimed != claimed) return {};
  if (phase == 2) return {TouchAction{5, claimed, e.amount, target, e.offset}};
  return {TouchAction{4, e.claimed, 0.0f, target, e.offset}};
}

}  // namespace tarn
