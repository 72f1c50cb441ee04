#pragma once

#include "base/rc.h"
#include "platform/textlayout/layout.h"

namespace tarn {

// One shaped paragraph, shared by single-thread counts; nobody changes a
// layout someone else may hold.
using TextLayout = base::Rc<textlayout::Layout>;

}  // namespace tarn
