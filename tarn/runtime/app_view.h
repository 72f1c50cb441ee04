#pragma once

#include "tarn/el/el.h"

namespace tarn {

// The application's side of a build: its view makes the root element from
// the application's state. The commit calls it while the build's memo
// scope and text context are in place.
class AppView {
 public:
  virtual ~AppView() = default;
  virtual El view() = 0;
};

}  // namespace tarn
