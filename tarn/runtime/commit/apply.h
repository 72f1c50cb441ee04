#pragma once

// The last step of a commit: the runtime turns over to the new node list.
// Every node starts or retargets its motion, new elements enter with their
// presence, elements that left keep their place while their exit runs, and
// the indexes that input, paint and accessibility read are rebuilt.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn/runtime/focus/focus_set.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

class AppView;
class LayoutStore;
class Scene;
class TextContext;
class VirtualListTable;
struct CommitOutput;
struct CommitRecord;
struct FocusState;
struct HandlerCx;
struct InputRecord;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct PendingReplies;
struct PointerInput;
struct PresenceDesc;
struct RetainedNode;
struct RetainedTree;
struct ScrollServices;
struct TimerState;
struct WindowMetrics;
struct WindowState;

namespace commit {

// A spring as an element declares it: duration in seconds and bounce.
struct Spring {
  float duration = 0.3f;
  float bounce = 0.0f;
  friend bool operator==(const Spring&, const Spring&) = default;
};

// No motion: every check and every retarget sets the value at once.
inline constexpr Spring kJumpSpring{0.000001f, 0.0f};

// The spring's half duration, after stopping the program when the
// declaration is out of range (a duration of 20,000 s or more, a bounce
// outside (-1, 1)); the jump spring is never checked.
float checked_half_duration(Spring spring);
// The layout spring of a node with the layout-motion mark: 0.78 of the
// node spring's duration, checked.
[[nodiscard]] Spring marked_layout_spring(Spring spring);

// A commit animates nothing on the runtime's first commit and while the
// frame's input was urgent (1 to 3).
[[nodiscard]] bool commit_is_instant(bool first_commit, std::uint8_t urgency);

// Whether a node that showed a secure text in the clear hides it again:
// such a commit changes everything at once, so nothing moves while the
// secret is put away.
[[nodiscard]] bool hides_revealed_secret(std::span<const RetainedNode> old_nodes,
                                         std::span<const RetainedNode> new_nodes);
// Whether the node shows a secure text in the clear.
[[nodiscard]] bool shows_secret(const RetainedNode& node);

// Whether the node declares a loop, and whether its text reveals its
// words: the loops and reveals apply keeps going.
[[nodiscard]] bool declares_loop(const RetainedNode& node);
[[nodiscard]] bool reveals_words(const RetainedNode& node);

// An extent rounded up to whole device pixels (a thousandth of a pixel
// over is not rounded up), never below 1.
[[nodiscard]] float whole_pixel_extent(float extent, float scale);

// The root's laid-out height rounded up to whole device pixels, when it
// moved by at least one from the last request (or the window's height).
[[nodiscard]] std::optional<float> content_height_request(float height, float scale,
                                                          std::optional<float> last_request,
                                                          float window_height);

// The presence a node without its own declaration enters and leaves with:
// a fade from 0 over 0.3 s in, to 0 over 0.24 s out, neither bouncing.
[[nodiscard]] PresenceDesc default_presence();

// Sets a channel at once when `jump`, else animates it to the target
// unless a live track already heads there; a channel the owner never had
// starts from its resting value.
void retarget_channel(Scene& scene, std::uint64_t owner, std::uint16_t channel, std::uint8_t kind,
                      float target, bool jump, float resting, Spring spring);

// The window's records that apply turns over to the new tree.
struct ApplyCx {
  WindowMetrics& metrics;
  RetainedTree& tree;
  ScrollServices& scroll;
  VirtualListTable& lists;
  MotionState& motion;
  PaintState& paint;
  CommitRecord& commit;
  LayoutStore& layout;
  PointerInput& pointer;
  InputRecord& input;
  FocusState& focus;
  const SelectionStore& selection;
  ModalRecord& modal;
  PendingReplies& replies;
  WindowState& window;
  // Paint's order state is brought up to date, which lends it the timers.
  TimerState& timers;
  TextContext* text;
  // The focus step's moves, which the frame driver runs as input does.
  FocusMover move_focus;
};

// Installs the output in the window's records; see the file comment.
void apply(const ApplyCx& records, AppView& view, CommitOutput output, const HandlerCx& cx);

// The leaving step: old nodes the new list lacks either go at once (into
// `removed`) or, while their exit runs, are appended to the new list,
// re-linked to their parent's new index and made inert.
struct ExitPass {
  Scene& scene;
  std::uint8_t urgency = 0;
  bool instant = false;
  // The new list's length before leaving nodes were appended.
  std::size_t new_length = 0;
  // Rows that only left their virtual list's window go without an exit.
  const VirtualListTable* lists = nullptr;
};
void apply_exits(const ExitPass& pass, std::vector<RetainedNode>& new_nodes,
                 std::vector<RetainedNode> old_nodes, std::vector<RetainedNode>& removed);

}  // namespace commit
}  // namespace tarn
