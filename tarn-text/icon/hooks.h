#pragma once

// The process-wide icon substitution: a function that may draw another icon
// in place of an icon, and a function that maps the pixel size of a
// replaced icon. Each sits behind its own reader–writer lock; readers copy
// the function out and call it outside the lock, from any thread.

#include <functional>

#include "tarn-text/icon/records.h"

namespace tarn::icon {

// The icon to draw instead, or null to keep the icon.
using IconSubstitute = std::function<const IconSource*(const IconSource&)>;
using IconSizeMap = std::function<float(float)>;

struct IconHooks {
  IconSubstitute substitute;  // empty until a substitution is installed
  IconSizeMap size;
};

// Installs both hooks; empty functions remove them.
void install_icon_hooks(IconSubstitute substitute, IconSizeMap size);
[[nodiscard]] IconHooks read_icon_hooks();

// `icon`, or its replacement when the substitution names one.
[[nodiscard]] const IconSource& substituted_icon(const IconSource& icon);

}  // namespace tarn::icon
