#pragma once

#include <memory>
#include <span>
#include <string>

#include "tarn/runtime/motion/wake_state.h"

namespace tarn {

class Scene;
class TextContext;
struct RetainedNode;
struct RetainedTree;
struct WakeTarget;

[[nodiscard]] bool has_live_bindings(const RetainedNode& node);
// Whether the element's text follows a live source.
[[nodiscard]] bool has_live_text(const RetainedNode& node);
// The live bindings and the live text of one node.
[[nodiscard]] std::uint32_t live_binding_count(const RetainedNode& node);
// Whether the node shows a picture, whose decode publishes a live value.
[[nodiscard]] bool shows_picture(const RetainedNode& node);

// What one pass of the latch reads besides the tree: the scene it moves,
// the text context and scale live texts are shaped with, who samples the
// cells and when.
struct LatchCx {
  Scene& scene;
  TextContext& text;
  float scale = 1.0f;
  const std::shared_ptr<WakeTarget>& observer;
  double now = 0.0;
};

struct LatchResult {
  bool changed = false;
  LivePhase phase = LivePhase::Off;
  // A show-hold-fade value still has to fall, which keeps frames coming.
  bool holding = false;
};

// Copies the live values the tree's nodes bind into the nodes and the
// scene, each with its binding's springs, once per frame while they
// change: a pass runs while the last one changed something, when a commit
// left a pass pending, or when a live source signalled (`forced`). A
// quiet pass puts the latch to rest.
LatchResult latch_live_values(LiveLatchState& state, RetainedTree& tree, const LatchCx& cx,
                              bool forced);

// Overwrites the text's bytes with zeros in place, before the text is let
// go, so a text a live source replaced lingers nowhere in freed memory.
void wipe_text(std::string& text);

}  // namespace tarn
