/*
 * Wraps the caller's app in scripted hooks with their own runtime, whose view callback builds the
 * tree from styles and texts made once per process.
 */
#include "bench/window/history_hooks.h"

#include <string>
#include <vector>

#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"

namespace bench {

std::unique_ptr<tarn::AppHooks> history_hooks(HistoryApp& app) {
  static const HistoryStyles styles = history_styles();
  static const std::vector<std::string> texts = history_texts();
  auto hooks =
      std::make_unique<tarn::testing::ScriptedHooks>(tarn::testing::ScriptedHooks::of(app));
  hooks->held_runtime = std::make_unique<tarn::Runtime>(
      1200.0f, 800.0f, 1.0f, 1, tarn::TextContext::create({}, "Inter", "Inter"));
  // The empty capture works because both names are static, so they outlive this call as the
  // returned hooks do.
  hooks->on_view = [] { return build_history_tree(styles, texts); };
  return hooks;
}

}  // namespace bench
