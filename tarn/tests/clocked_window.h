// A runtime driven through the frame clock as a window's host drives it,
// on a clock that moves only when the test steps it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/tests/node_index.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/tests/scripted_clock.h"

namespace tarn::test {

// A 400 × 600 window over `State`; the test sets `hooks.on_view`.
template <class State>
struct ClockedWindow {
  State state;
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>(400, 600, 1, 0, inter_text_context());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  ScriptedClock script;
  FrameClock clock{script.instant()};

  // One frame `seconds` after the last; true while something still moves.
  bool frame(double seconds = 1.0 / 60.0) {
    script.advance(seconds);
    return rt->clocked_frame(clock, hooks, script.instant(), false).result;
  }
  // Frames until nothing moves, at most 600; how many ran.
  int settle() {
    int frames = 0;
    while (frames < 600 && frame())
      ++frames;
    return frames;
  }
  // A frame that must rebuild the view, then frames until nothing moves.
  void show() {
    rt->commit.dirty = 1;
    frame();
    settle();
  }

  [[nodiscard]] const RetainedNode* node(std::string_view key) const {
    for (const RetainedNode& n : rt->tree.nodes)
      if (n.key == key) return &n;
    return nullptr;
  }
  [[nodiscard]] std::uint32_t index_of(std::string_view key) const {
    return test::node_index(*rt, key);
  }
};

// The state of a window whose test keeps none.
struct NoState {};

// A window without state whose view the test swaps between frames.
struct ViewWindow : ClockedWindow<NoState> {
  std::function<El()> view;

  ViewWindow() {
    hooks.on_view = [this] { return view(); };
  }
};

}  // namespace tarn::test
