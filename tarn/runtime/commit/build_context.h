#pragma once

namespace tarn {

class AppView;

// What a build works from, copied from the runtime before the build.
struct BuildContext {
  float scale = 1.0f;  // device pixels per point
  float width = 0.0f;  // layout size in points
  float height = 0.0f;
  // The window's height follows its content.
  bool fit_height = false;
  AppView* view = nullptr;
};

}  // namespace tarn
