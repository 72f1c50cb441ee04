/*
 * Turns a pop-up element, an anchor key and a placement into something ready for the overlay
 * layer, and builds the scrim that closes it from outside. push_anchored_overlay joins the pieces:
 * it pushes the scrim's element, runs the pop-up through the scrim's modifier, then lets
 * anchored_popup add the anchor, presence, pop-up mark and transition. Nothing is remembered
 * between calls; elements come in by value and are moved along.
 */
#include "tarn-kit/popup.h"

#include <utility>

#include "tarn-motion/scene/scene.h"

namespace tarn::kit {
namespace {

struct PlacementForm {
  AnchorSide side = AnchorSide::Bottom;
  AnchorAlign align = AnchorAlign::Start;
};

// right_start leaves the switch and shares the final return, which also answers for a value
// outside the enumerators.
PlacementForm form_of(Placement p) {
  switch (p) {
    case Placement::above:
      return {AnchorSide::Top, AnchorAlign::Center};
    case Placement::above_start:
      return {AnchorSide::Top, AnchorAlign::Start};
    case Placement::above_end:
      return {AnchorSide::Top, AnchorAlign::End};
    case Placement::below:
      return {AnchorSide::Bottom, AnchorAlign::Center};
    case Placement::below_start:
      return {AnchorSide::Bottom, AnchorAlign::Start};
    case Placement::below_end:
      return {AnchorSide::Bottom, AnchorAlign::End};
    case Placement::left:
      return {AnchorSide::Left, AnchorAlign::Center};
    case Placement::right:
      return {AnchorSide::Right, AnchorAlign::Center};
    case Placement::right_start:
      break;
  }
  return {AnchorSide::Right, AnchorAlign::Start};
}

// Pop-ups appear at once and fade out as they close.
PresenceDesc popup_presence() {
  PresenceDesc d;
  d.enter_spring = SpringDesc{0.1f, 0.0f};
  d.exit_spring = SpringDesc{0.25f, 0.0f};
  d.enter.opacity = 1.0f;
  d.exit.opacity = 0.0f;
  d.exit_flag = true;
  return d;
}

}  // namespace

MenuScrim menu_scrim(std::string_view id, SharedStateFn<void(HandlerCx&)> close) {
  El element = El{}.key(std::string(id) + "-scrim")
                   .role("none")
                   .width(Dimension::percent(1.0f))
                   .height(Dimension::percent(1.0f))
                   .inset(Dimension::points(0), Dimension::automatic(), Dimension::points(0),
                          Dimension::automatic());
  // The press handler takes its copy of close before the lambda below moves it away. With the two
  // statements swapped, on_press would receive a moved-from function.
  element.handlers_mut().on_press = close;
  ElDecorator modifier = [close = std::move(close)](El popup) {
    Handlers& h = popup.handlers_mut();
    h.dismiss = close;
    h.dismiss_mode = DismissMode::EscapeOrPressOutside;
    return popup;
  };
  return {std::move(element), std::move(modifier)};
}

AnchorSpec anchor_for(Placement placement, std::string anchor_key, float gap) {
  const PlacementForm form = form_of(placement);
  return AnchorSpec{.key = std::move(anchor_key),
                    .side = form.side,
                    .align = static_cast<std::uint8_t>(form.align),
                    .gap = gap};
}

El anchored_popup(const KitTheme& theme, El popup, std::string anchor_key, Placement placement,
                  float gap) {
  // This spring drives the element's transition only; the fade in and out runs on the fixed
  // springs of popup_presence.
  const KitSpring spring = theme.springs[1];
  return std::move(popup)
      .anchor_to(anchor_for(placement, std::move(anchor_key), gap))
      .presence(popup_presence())
      .mark_popup()
      .transition(TransitionSpec{.duration = spring.duration, .bounce = spring.bounce});
}

void push_anchored_overlay(std::vector<El>& overlays, std::optional<MenuScrim> scrim, El popup,
                           const KitTheme& theme, std::string anchor_key, Placement placement,
                           float gap) {
  // The scrim enters the vector ahead of its pop-up. Without a scrim the pop-up gets no dismiss
  // handler here, so the caller has to supply one if it wants outside presses to close it.
  if (scrim) {
    overlays.push_back(std::move(scrim->element));
    popup = scrim->modifier(std::move(popup));
  }
  overlays.push_back(
      anchored_popup(theme, std::move(popup), std::move(anchor_key), placement, gap));
}

El modal_popup(El popup, std::string return_key) {
  return std::move(popup).modal().focus_return(std::move(return_key));
}

}  // namespace tarn::kit
