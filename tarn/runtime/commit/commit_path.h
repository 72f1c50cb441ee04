#pragma once

#include <cstdint>

namespace tarn::commit {

// How the commit driver makes this frame's output.
enum class CommitPath : std::uint8_t {
  // The retained tree laid out again at the new size; the view is not called.
  Relayout = 0,
  // Only the virtual lists' windows moved: rows entering a window are
  // built and the rest of the tree moves over; the view is not called.
  Remount = 1,
  // The view is built, flattened and measured from scratch.
  Build = 2,
};

// What decides whether the retained tree may be reused at all.
struct ReuseConditions {
  bool mounted = false;
  std::uint8_t urgency = 0;
  bool force_full_build = false;
  float scale = 1.0f;
  float last_scale = 1.0f;
  std::uint64_t node_count = 0;
  std::uint64_t last_node_count = 0;
};

[[nodiscard]] bool reuse_allowed(const ReuseConditions& c);

// What the frame asks of this commit.
struct CommitAsk {
  // The frame was marked "relayout without rebuild": the relayout flag is
  // set, and nothing changed or was marked dirty.
  bool relayout_marked = false;
  // Some retained content must be built afresh.
  bool fresh_content = false;
  // The frame's commit reasons are the list windows alone.
  bool lists_alone = false;
};

[[nodiscard]] CommitPath choose_commit_path(const ReuseConditions& reuse, const CommitAsk& ask);

// The zoom a built tree asked for, clamped to [0.1, 10]; not finite: 1.
[[nodiscard]] float clamp_commit_zoom(float zoom);

}  // namespace tarn::commit
