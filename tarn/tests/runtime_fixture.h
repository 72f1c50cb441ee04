#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tarn/runtime/app_view.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace tarn::test {

// A view that builds with a function and counts its calls.
class FnView final : public AppView {
 public:
  explicit FnView(std::function<El()> f) : f_(std::move(f)) {}
  El view() override {
    ++calls;
    return f_();
  }
  int calls = 0;

 private:
  std::function<El()> f_;
};

// A text context with the built-in Inter faces over the private font
// folder, so no test reads (or leaks) the machine's font configuration.
inline std::unique_ptr<TextContext> inter_text_context() {
  ::testing::use_private_font_folder();
  return TextContext::create({}, "Inter", "Inter");
}

inline std::unique_ptr<Runtime> make_runtime(float width = 800, float height = 600,
                                             float scale = 1) {
  return std::make_unique<Runtime>(width, height, scale, 0, TextContext::empty());
}

// Appends a node under `parent` with the path the commit would give it:
// the parent's path and the escaped key, or "#n" for the n-th child when
// unkeyed.
inline std::uint32_t add_node(Runtime& rt, std::optional<std::uint32_t> parent,
                              std::optional<std::string> key, std::uint32_t position = 0) {
  RetainedNode node;
  node.parent = parent;
  const std::string segment = key ? escaped_key(*key) : "#" + std::to_string(position);
  node.path = parent ? std::string(rt.tree.nodes[*parent].path) + "/" + segment : segment;
  node.key = std::move(key);
  node.node_id = rt.tree.nodes.size() + 100;
  rt.tree.nodes.push_back(std::move(node));
  const auto index = static_cast<std::uint32_t>(rt.tree.nodes.size() - 1);
  rt.tree.node_ids.set(rt.tree.nodes.back().node_id, index);
  rt.motion.presence[rt.tree.nodes.back().node_id] = PresenceState::Present;
  return index;
}

// Marks a node painted over the rectangle, drawn after the ones before,
// as a pass that rewrote that node's record alone reports it.
inline void paint(Runtime& rt, std::uint32_t index, Rect rect, float opacity = 1.0f) {
  if (rt.paint.painted.size() <= index)
    rt.paint.painted.resize(index + 1, PaintedRecord{0.0f, Rect{}});
  rt.paint.painted[index] = PaintedRecord{opacity, rect};
  rt.tree.paint_order.push_back(index);
  PaintedChanges& changes = rt.paint.painted_changes;
  ++changes.pass;
  changes.all = false;
  changes.rewritten.assign(1, index);
}

// Paints the node and records a pointer region over it, topmost so far.
inline void paint_hit(Runtime& rt, std::uint32_t index, Rect rect) {
  paint(rt, index, rect);
  rt.paint.regions.pointer_regions.push_back(
      {rt.tree.nodes[index].node_id,
       Vec4{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}});
}

// Applies a context's requests for an application without a key feed.
inline void apply_requests(Runtime& rt, HandlerCx& cx) {
  testing::ScriptedHooks hooks{StatesView{}};
  rt.apply_requests(hooks, cx);
}

inline Handlers& handlers_of(Runtime& rt, std::uint32_t index) {
  RetainedNode& node = rt.tree.nodes[index];
  if (!node.handlers) node.handlers = base::Rc<Handlers>::make();
  return node.handlers->make_mut();
}

// Commits `view` as a frame's commit does, at the given urgency and for
// the given reasons.
inline void commit(Runtime& rt, AppView& view, std::uint8_t urgency = 0,
                   CommitReasons reasons = {}) {
  HandlerCx cx;
  cx.urgency = urgency;
  rt.build_and_commit(view, cx, reasons);
}

// Advances the runtime's clock and its scene, as a frame does.
inline void advance(Runtime& rt, double seconds) {
  rt.motion.clock += seconds;
  rt.motion.scene.advance_time(rt.motion.clock);
  (void)rt.motion.scene.step();
}

}  // namespace tarn::test
