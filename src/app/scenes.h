#pragma once

// The named states the developer tooling can open: each builder only
// rearranges the state the init callback made.

#include <vector>

#include "tarn/app/app_spec.h"

namespace morvex {

struct AppState;

// The 19 scenes in table order, "history" first.
std::vector<tarn::AppScene<AppState>> app_scenes();

}  // namespace morvex
