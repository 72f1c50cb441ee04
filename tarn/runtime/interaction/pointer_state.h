#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/interaction/delay_controller.h"
#include "tarn/runtime/interaction/hover_delay.h"
#include "tarn/runtime/interaction/input_event.h"

// The pointer state of one window and the small operations through which
// input dispatch, the frame step, the commit and paint change it. UI thread
// only; nothing here is locked.
namespace tarn {

struct RetainedNode;

// How far, on either axis, a pointer may travel from a press and still
// count as pressing in place (a repeat press, an unmoved click).
inline constexpr float kPressSlop = 4.0f;

// Repeated presses on one element: the path, time and point of the last
// one and how many came in a row.
struct PressCounter {
  std::optional<std::string> path;
  double time = 0.0;
  Point point;
  std::uint32_t count = 0;
};

// Counts this press: one more when it lands on the same path within the
// interval and the slop of the last one, else 1. Answers the count.
std::uint32_t press_count_update(PressCounter& counter, std::string_view path, double now, Point p,
                                 double interval);

// Whether a held press still follows the pointer over the pressed element.
enum class PressTracking : std::uint8_t { Inside = 0, Outside = 1, NotTracked = 2 };

// The press in progress. `point` is where it went down, in window units;
// `local` and `press_local` the same point in the element's own units,
// `size` the element's retained size.
struct PressRecord {
  std::string path;
  Point point;
  double time = 0.0;
  PressTracking tracking = PressTracking::Inside;
  // Cleared when an ancestor's capture takes the press over.
  std::uint8_t owns_drag = 1;
  Point local;
  Point size;
  Point press_local;
  std::uint32_t click_count = 1;
  // Set for good once the pointer leaves the box of kPressSlop around the
  // press point.
  bool moved = false;
  bool double_press = false;
  bool left_window = false;
  bool synthetic = false;
  // A drag-out starts once the pointer travels past the threshold.
  bool drag_out_armed = false;
  float drag_out_threshold = 0.0f;
  // The press was delivered when the button went down.
  bool pressed_on_down = false;
  // A drag from the press moved the text selection: its release presses
  // nothing.
  bool selection_moved = false;
};

// What the release of a clean primary press leaves for a double press.
struct LastPress {
  std::string path;
  double time = 0.0;
  Point point;
};

using PressSlot = std::variant<std::monostate, PressRecord, LastPress>;

// A hovered element's handler kept after the element left the tree.
struct DepartedHover {
  std::string path;
  SharedStateFn<void(bool hovered, HandlerCx&)> handler;
};

// A pointer handler's wish to be called again for its element once due.
struct RedeliverySlot {
  std::optional<std::string> path;
  double due = 0.0;
  std::uint32_t ticket = 0;
  std::uint32_t ticket_counter = 0;
};

// The inputs of the press-sequence tracker.
enum class PressInput : std::uint8_t {
  Press = 0,
  CaptionPress = 1,
  SecondaryPress = 2,
  SecondaryRelease = 3,
  Cancel = 4,
};

struct PressTrackerInput {
  PressInput kind = PressInput::Press;
  bool flag = false;
  double time = 0.0;
  Point position;
  double interval = 0.0;
};

// Mode bit 0: a press is recorded (time and position valid); bit 1: the
// secondary state the inputs from 2 on set or clear.
struct PressTracker {
  std::uint64_t mode = 0;
  double last_time = 0.0;
  Point last_position;
  std::uint8_t multi_press = 0;
  std::uint8_t second_result = 1;
};

// What an update wrote: 0 the multi-press byte to 0, 1 to 1, 2 the second
// result byte to 0, 3 nothing.
enum class PressTrackerResult : std::uint8_t {
  Single = 0,
  Multi = 1,
  SecondCleared = 2,
  Nothing = 3,
};

// What the delay controller's changes act on: the target waiting to be
// shown with its text, the one shown, and when the shown one last changed.
struct DelayedShow {
  std::optional<std::string> pending_text;
  std::optional<DelayTarget> pending;
  std::optional<DelayTarget> current;
  std::optional<double> last_change;
};

// Whether the pointer is over the target it last settled on; Held keeps
// that answer while the pointer is held.
enum class OverTarget : std::uint8_t { No = 0, Yes = 1, Held = 2 };

// The link a primary press went down on, until its release.
struct PressedLink {
  std::string path;
  std::uint64_t link = 0;
};

// What the last press on a text field selected, and the click count that
// chose its unit: a drag from the press extends the selection by it.
struct FieldClickRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t clicks = 1;
};

// Hover waits while what it would change still moves, so that an element
// sliding under a resting pointer does not flicker; a pointer that moves
// or presses while layout motion runs is followed at once until the
// motion ends.
enum class HoverFreeze : std::uint8_t {
  Settled = 0,
  Waiting = 1,  // the last update found a moving element
  Following = 2,
};

struct PointerState {
  // Logical pixels; none until the pointer entered the window.
  std::optional<Point> position;
  OverTarget over_target = OverTarget::No;
  // A press capture, a drag or a drag-out holds the pointer.
  bool held = false;
  PressSlot press;
  std::vector<std::string> hovered_paths;
  std::vector<HoverDelayEntry> hover_delays;
  std::vector<DepartedHover> hover_off;
  RedeliverySlot redelivery;
  std::vector<QueuedInput> held_drops;
  // Set by the code that queues held drops again, so that they pass once.
  std::uint8_t skip_drop_hold = 0;
  PressTracker press_tracker;
  DelayedShow delayed_show;
  // Plain presses, presses on text fields and on selectable text count
  // their repeats apart.
  PressCounter plain_clicks;
  PressCounter field_clicks;
  PressCounter text_clicks;
  // A press came after the last move that changed the position.
  bool pressed_since_move = false;
  std::optional<PressedLink> pressed_link;
  // The element the pointer hovers, and the text field a press went to.
  std::optional<std::string> hovered_path;
  std::optional<std::string> field_press_path;
  std::optional<FieldClickRange> field_click_range;
  // How hover treats elements that move under a resting pointer.
  HoverFreeze hover_freeze = HoverFreeze::Settled;
  // The node ids whose hover and press channels head to 1.
  std::vector<std::uint64_t> hover_shown;
  // A move left an element's hover fill heading the wrong way: the next
  // frame must paint, though nothing else changed.
  bool hover_styling_due = false;
  // The hover-styled and hover-group elements the last styling step found
  // where the pointer can reach them, by node id: all a move between two
  // frames tests, so a move costs what is on screen, not the tree.
  std::vector<std::uint64_t> hover_candidates;
  std::vector<std::uint64_t> press_shown;
  // The node ids whose press scale heads to their press value.
  std::vector<std::uint64_t> press_value_shown;
  // The longest time between the presses of a double press, in seconds;
  // the window host stores the system's when it makes the window.
  double double_click_interval = 0.4;
};

// Runs the hover-delay machine for the path and queues the change it makes
// now; true when it scheduled one for later, so that frames keep coming.
bool hover_delay_apply(PointerState& state, std::string_view path, const HoverDelayEvent& input,
                       std::vector<QueuedInput>& queue);
// Fires the entries due by `time`; the frame step passes its time plus
// 1e-6 s, so an entry due within a microsecond of the frame fires in it.
void hover_delay_tick(PointerState& state, double time, std::vector<QueuedInput>& queue);
// Every entry leaves the table; the shown ones queue their hover end.
void hover_delay_cancel_all(PointerState& state, std::vector<QueuedInput>& queue);
// For a node that leaves the tree: forgets its hover and, when it counted
// as hovered and binds a hover-change handler, keeps that handler for one
// hover-off call. True when one was kept.
bool hover_release_node(PointerState& state, const RetainedNode& node);
// Drops the interaction in progress: the press, the hovers and the kept
// hover handlers.
void pointer_state_reset(PointerState& state);
void box_pointer_event(PressSlot& slot, PressRecord record);
// A press inside the capturing node, on an element that does not drag
// itself, now belongs to that ancestor.
void press_yield_to_capture(PointerState& state, std::span<const RetainedNode> nodes,
                            std::uint64_t capturing_id);
PressTrackerResult pointer_button_update(PressTracker& tracker, const PressTrackerInput& input);

namespace capture {
// Replaces what the slot held.
struct Store {
  std::string path;
  double due = 0.0;
};
struct Clear {};
// Hands the path out when the ticket matches and it is due.
struct Take {
  std::uint32_t ticket = 0;
  double time = 0.0;
};
}  // namespace capture

using CaptureCommand = std::variant<capture::Store, capture::Clear, capture::Take>;

struct CaptureAnswer {
  std::optional<std::string> taken;
  std::optional<double> due;  // of a store, for the caller's wake
};

CaptureAnswer capture_take(RedeliverySlot& slot, CaptureCommand command);
// The stored path when it is due by `time`.
std::optional<std::string> redelivery_due(PointerState& state, double time);

// Once per frame, with the flag set, a frame carrying files sets its drops
// aside and dispatches the rest; otherwise every event goes on.
std::vector<QueuedInput> hold_file_drop_events(PointerState& state, std::vector<QueuedInput> events,
                                               bool flag);

// Steps the delay controller and applies its changes: a change takes the
// pending target into the shown slot when `show` is set and drops it
// otherwise. The answer is the time until the last wait the controller
// asked for, never below zero, or none when it asked for none.
std::optional<std::chrono::nanoseconds> delay_controller_wait(DelayController& controller,
                                                              DelayedShow& records,
                                                              const DelayInput& input,
                                                              double show_delay, double hide_delay,
                                                              double now, bool show);

}  // namespace tarn
