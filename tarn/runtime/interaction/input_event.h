#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/rc.h"
#include "tarn-core/rect.h"
#include "tarn/runtime/interaction/gesture_kind.h"
#include "tarn/runtime/interaction/ime.h"
#include "tarn/runtime/interaction/key_report.h"
#include "tarn/runtime/tree/node_path.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/handlers.h"
#include "tarn/states/key.h"
#include "tarn/states/pointer_button.h"
#include "tarn/states/wheel_record.h"

// The input events the runtime queues, one record per kind; the position of
// a kind in InputEvent is its number in traces and in the interaction names.
namespace tarn::input {

struct WindowFocus {
  bool focused = false;
};
// A keyboard report with its key (none for a modifiers change, a release
// without a key, or a reset).
struct KeyboardState {
  std::optional<KeyEvent> key;
  KeyboardReport report;
};
struct FocusPath {
  std::string path;
};
struct HoverFocus {
  std::optional<std::string> path;
};
struct Dismiss {
  std::string path;
};
struct PointerMoveLocal {
  std::string path;
  float local_x = 0.0f;
  float local_y = 0.0f;
  float window_x = 0.0f;
  float window_y = 0.0f;
};
struct Hover {
  std::string path;
};
struct HoverChange {
  std::string path;
  bool hovered = false;
};
struct SelectionChange {
  std::string path;
  std::optional<base::Rc<SelectionSnapshot>> snapshot;
  // The element held part of the selection before; a gesture still makes
  // it.
  bool had_value = false;
  bool active = false;
};
struct ScrollEndChange {
  std::string path;
  bool at_end = false;
};
struct ScrollAwayChange {
  std::string path;
  bool away = false;
};
struct VisibleRange {
  std::string path;
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};
// The reports layout and paint queue for every node that hears them, a
// frame that moved every row one per row, hold the node's path text
// itself rather than a copy of it.
struct LayoutTransform {
  NodePath path;
  Rect rect;
};
struct ScreenLayout {
  NodePath path;
  Rect rect;
};
struct DrawnLayoutTransform {
  NodePath path;
  Rect rect;
  // Only scrolling or an anchor moved it; its layout is as it was.
  bool moved_only = false;
};
struct Visible {
  NodePath path;
  bool visible = false;
};
struct Press {
  std::string path;
  PointerButton button = PointerButton::Primary;
  std::uint16_t button_id = 0;
  std::uint8_t synthetic = 0;
};
struct DoublePress {
  std::string path;
};
struct MiddlePress {
  std::string path;
};
struct Link {
  std::string path;
  std::uint64_t link = 0;
  PointerButton button = PointerButton::Primary;
  std::uint16_t button_id = 0;
};
struct LinkSecondary {
  std::string path;
  std::uint64_t link = 0;
  Point point;
};
struct SecondaryPress {
  std::string path;
  Point point;
  Point window_point;
};
struct Drag {
  std::string path;
  DragRecord record;
  PointerButton button = PointerButton::Primary;
  std::uint16_t button_id = 0;
};
// A drag step the frame driver queues itself.
struct FrameDrag {
  std::string path;
  DragRecord record;
  PointerButton button = PointerButton::Primary;
  std::uint16_t button_id = 0;
};
struct DragStart {
  std::string path;
};
enum class DragOutcome : std::uint8_t { Copied = 0, Moved = 1, Linked = 2, Cancelled = 3 };
struct DragEnd {
  std::string path;
  DragOutcome outcome = DragOutcome::Cancelled;
};
enum class FileDropKind : std::uint32_t { Hover = 0, Move = 1, Drop = 2, Leave = 3 };
struct FileDrop {
  FileDropKind sub_kind = FileDropKind::Hover;
  std::vector<std::filesystem::path> paths;
  // Window points; none when the window system gave no position.
  std::optional<Point> point;
};
struct Key {
  KeyEvent key;
  bool repeat = false;
  bool stage_routing = false;
};
struct KeyUp {
  KeyEvent key;
};
struct Wheel {
  std::vector<std::string> chain;
  WheelRecord record;
  std::uint32_t latch = 0;
  bool phased = false;
};
struct Gesture {
  std::vector<std::string> chain;
  GestureKind kind = GestureKind::Magnify;
  float values[3] = {0.0f, 0.0f, 0.0f};
  std::uint32_t phase = 0;
};
// What the input method reported, as the window host queued it.
struct TextInput {
  ImeEvent ime;
};
struct FinishComposition {};
// A paste reply for the focused editor the paste was asked for.
struct Paste {
  PasteContent content;
  std::optional<std::string> expected_target;
  PasteMode mode = PasteMode::Plain;
};
struct ClipboardRead {
  PasteContent content;
  std::uint64_t id = 0;
};
struct DialogResult {
  FileDialogResult answer;
  std::uint64_t id = 0;
};
struct FieldPress {
  std::string path;
  float x = 0.0f;
  float y = 0.0f;
  // The press's click count (2 a double click); 0 when the pointer drags
  // from an earlier press. Kept here, since later presses queued before
  // this one is dispatched move the pointer's own count on.
  std::uint32_t clicks = 0;
  // A press with Shift held: the selection keeps its anchor and its head
  // moves to the point.
  bool extend = false;
};
// A text field's context menu: where it opens (window units), and the
// press that asked for it, none for the keyboard's menu key.
struct FieldMenu {
  std::string path;
  Point menu;
  std::optional<Point> press;
};
// The menu of a secondary click on selected text, at `menu` (window units).
struct SelectionMenu {
  std::string path;
  Point menu;
};
struct Blur {};
// What assistive technology asked of an element, as the input queue
// carries it to the element.
enum class A11yActionKind : std::uint8_t {
  Focus = 0,
  Step = 1,
  SetValue = 2,
  ReplaceSelection = 3,
  SetSelection = 4,
  Reveal = 5,
  ScrollBySteps = 6,
  ScrollTo = 7,
  // The field's selection to the clipboard, and removed after for a cut.
  Copy = 8,
  Cut = 9,
};
struct A11yAction {
  static constexpr std::uint8_t kPage = 0x01;

  std::string path;
  A11yActionKind action = A11yActionKind::Focus;
  std::uint8_t flags = 0;
  // Step: the count; scroll by steps: the horizontal steps; scroll to: the
  // target x as an f32's bits.
  std::int32_t value = 0;
  // Focus: word 0 bit 0 = a link is meant, word 1 its index. Set
  // selection: anchor and head. Scroll by steps: the low 32 bits of word 0
  // the vertical steps; scroll to: the target y as an f32's bits.
  std::array<std::uint64_t, 3> words{};
  // Set value and replace selection.
  std::string text;
};

}  // namespace tarn::input

namespace tarn {

// One queued input event, kinds 0 to 39 in this order.
using InputEvent = std::variant<
    input::WindowFocus, input::KeyboardState, input::FocusPath, input::HoverFocus, input::Dismiss,
    input::PointerMoveLocal, input::Hover, input::HoverChange, input::SelectionChange,
    input::ScrollEndChange, input::ScrollAwayChange, input::VisibleRange, input::LayoutTransform,
    input::ScreenLayout, input::DrawnLayoutTransform, input::Visible, input::Press,
    input::DoublePress, input::MiddlePress, input::Link, input::LinkSecondary,
    input::SecondaryPress, input::Drag, input::FrameDrag, input::DragStart, input::DragEnd,
    input::FileDrop, input::Key, input::KeyUp, input::Wheel, input::Gesture, input::TextInput,
    input::FinishComposition, input::Paste, input::ClipboardRead, input::DialogResult,
    input::FieldPress, input::FieldMenu, input::Blur, input::A11yAction, input::SelectionMenu>;

static_assert(std::variant_size_v<InputEvent> == 41);

// Whether the event is one of the kinds named.
template <class... Kinds>
[[nodiscard]] constexpr bool holds_one_of(const InputEvent& event) {
  return (std::holds_alternative<Kinds>(event) || ...);
}

// A queued input event with its arrival instant.
struct QueuedInput {
  InputEvent event;
  std::optional<Instant> arrival;
  bool user_input = false;
};

// Focus changes, keys, file drops and dialog answers run while the window
// is not visible.
[[nodiscard]] bool runs_without_window(const InputEvent& event);

}  // namespace tarn
