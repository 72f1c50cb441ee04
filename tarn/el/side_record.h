#pragma once

#include <optional>

#include "base/rc.h"

namespace tarn {

// The copy-on-write rule of every side record: create it with its defaults
// when absent, copy it when another element shares it, move it out when only
// weak observers remain, else write in place.
template <class T>
T& make_writable(std::optional<base::Rc<T>>& slot) {
  if (!slot) slot.emplace(base::Rc<T>::make());
  return slot->make_mut();
}

}  // namespace tarn
