#pragma once

// A stick-to-end container stays at the end of its content while the rows
// of its growing list grow: the offsets step holds it at the layout end,
// springs back when the end moves above the offset, and a follower
// absorbs what the rows still have to grow; paint adds the end shift.

#include <cstdint>
#include <optional>

namespace tarn {

struct GrowthFollower;
struct GrowthState;
struct MotionState;
struct RetainedTree;
struct ScrollState;
struct SpringDesc;

// What bottom-follow reads: the retained tree and the motion with the
// growth lists and the scene.
struct FollowCx {
  const RetainedTree& tree;
  const MotionState& motion;
};

// The first live direct child of the container that declares growth.
[[nodiscard]] std::optional<std::uint32_t> growth_child(const FollowCx& cx, std::uint32_t container);
// The growth child, else the live direct child reaching lowest (the later
// one on a tie).
[[nodiscard]] std::optional<std::uint32_t> bottom_child(const FollowCx& cx, std::uint32_t container);
// The child's top relative to `container_top` plus its height, which for a
// growing list is what its rows are tall now.
[[nodiscard]] double row_bottom(const FollowCx& cx, float container_top, std::uint32_t child);

// The growth record of a list node, when it declares growth and has one.
[[nodiscard]] const GrowthState* list_growth(const FollowCx& cx, std::uint32_t list);

// Advances the follower toward what remains to absorb, in 1/240 s steps;
// after a restart it waits 0.12 s.
void growth_follow_step(GrowthFollower& g, bool restart, double clock, float dt,
                        const SpringDesc& spring);

// The vertical offset paint draws a pinned stick-to-end container at,
// given `x`, the bottom edge it draws the container with; none when the
// container is not pinned or has nothing to follow.
struct EndShift {
  bool shifts = false;
  double offset = 0.0;
};
[[nodiscard]] EndShift pinned_end_shift(const FollowCx& cx, const ScrollState& s,
                                        std::uint32_t container, float x);

// The offsets step's growth steps for a container with a vertical axis.
// Before the motion: the end mark while rows grow, and the spring back to
// the layout end.
[[nodiscard]] std::optional<double> growth_pre_step(const FollowCx& cx, std::uint32_t container,
                                                    ScrollState& s, bool anchored);
// After it, for a stick-to-end container: the follower pass, true while
// growth remains to absorb. It takes the list's pending growth.
bool growth_follower_pass(const RetainedTree& tree, MotionState& motion, std::uint32_t container,
                          ScrollState& s, float dt);

}  // namespace tarn
