/*
 * Stores an element's anchor, popup mark, presence, owner and focus behaviour, each modifier
 * writing one record or flag and returning the same element for chaining.
 */
#include <memory>
#include <utility>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"

namespace tarn {

El&& El::anchor_to(AnchorSpec spec) && {
  element_extras_mut().anchor = std::move(spec);
  // All four insets go back to automatic, so insets set before this call are dropped, while ones
  // set after it stay.
  style.set_inset(Dimension::automatic(), Dimension::automatic(), Dimension::automatic(),
                  Dimension::automatic());
  return std::move(*this);
}

El&& El::mark_popup() && {
  flags |= kPopup;
  return std::move(*this);
}

El&& El::presence(const PresenceDesc& desc) && {
  // The description is copied into a new shared object, so later changes to the caller's do not
  // reach the element.
  semantics_mut().presence = std::make_shared<const PresenceDesc>(desc);
  return std::move(*this);
}

El&& El::owner(std::string key) && {
  semantics_mut().behaviour_mut().behaviour_text = std::move(key);
  return std::move(*this);
}

El&& El::modal() && {
  semantics_mut().behaviour_mut().modal = 1;
  return std::move(*this);
}

El&& El::autofocus() && {
  semantics_mut().behaviour_mut().focus_target = 1;
  return std::move(*this);
}

El&& El::focus_return(std::string key) && {
  semantics_mut().behaviour_mut().focus_return = std::move(key);
  return std::move(*this);
}

El&& El::decorative() && {
  semantics_mut().decorative = 1;
  return std::move(*this);
}

}  // namespace tarn
