#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/rc.h"
#include "base/secret.h"
#include "tarn-core/shape.h"
#include "tarn-text/render_mode.h"
#include "tarn/states/clipboard_content.h"
#include "tarn/states/key.h"
#include "tarn/states/pointer_button.h"
#include "tarn/states/render_mark.h"
#include "tarn/states/roles.h"
#include "tarn/states/row_window_request.h"
#include "tarn/states/size_request_kind.h"
#include "tarn/states/states.h"
#include "tarn/states/window_placement.h"

namespace tarn {

class RewindTape;

using Instant = std::chrono::steady_clock::time_point;

struct KeyedState {
  std::string key;
  std::uint8_t bits = 0;
};

// Bring an element into view inside its scroll containers. The name is a
// key or path, else the name of text marks, else a virtual list's row key;
// the scope, a path pattern, limits it to elements under a matching parent.
struct RevealRequest {
  std::string name;
  std::optional<std::string> scope;
  bool center = false;
  bool animate = false;
};

// A request about a virtual list, named by its path or key; the commit's
// hand-off reads it beside a row request for the same list. Kind 1 asks the
// list's rows that move to be marked as moving with it.
struct ListRequest {
  std::string name;
  std::uint8_t kind = 0;
};

// A row of the list named to hand the list's motion over to: the row's key,
// and the path of the element below the list that the list grows into.
struct ListRowRequest {
  std::string name;
  std::string row_key;
  std::string position;
};

// Scroll the container named, or the one holding the element named, to the
// end of its content.
struct ScrollToEndRequest {
  std::string name;
  bool animate = false;
};

// Scroll a container, named by its key or path or by an element inside it,
// by whole pages: negative pages go toward the start.
struct PageRequest {
  std::string name;
  std::int32_t pages = 0;
};

// The spring of an animated scroll-to: response in seconds, and bounce.
struct ScrollToSpring {
  float response = 0.0f;
  float bounce = 0.0f;
};

// How a scroll-to request reads its values.
enum class ScrollToRule : std::uint8_t {
  // x and y are offsets of the nearest fitting scroll container.
  Offsets = 0,
  // The element's top lands y points below its container's top edge.
  Top = 1,
  // The element's middle lands y points below the container's top edge,
  // on a device pixel.
  Middle = 2,
};

// Scroll to offsets, or bring an element to a place in its container; with
// the offsets rule a spring animates, without one the offset jumps.
struct ScrollToRequest {
  std::string name;
  std::optional<float> x;
  std::optional<float> y;
  std::optional<ScrollToSpring> spring;
  ScrollToRule rule = ScrollToRule::Offsets;
};

// What a text flight takes of its source element: its text as drawn now,
// which flies itself, or only where that text starts, which becomes the
// point the destination's text flies in from.
enum class TextSource : std::uint8_t { Ghost = 0, Origin = 1 };

// A keyed request of the motion glue: fly an element, or its text.
struct FlightRequest {
  std::string key;
  std::array<float, 4> values{};
  // For a text flight: the key path of the element whose text flies to
  // `key`'s, as it is drawn now; empty when `values` name a window point.
  std::string source{};
  TextSource use = TextSource::Ghost;
};

// A record the commit reads; its meaning belongs to the commit.
struct CommitRequest {
  std::string key;
  std::uint64_t word = 0;
};

struct FileDialogFilter {
  std::string name;
  std::vector<std::string> patterns;
};

struct FileDialogRequest {
  std::string title;
  std::vector<FileDialogFilter> filters;
  std::filesystem::path start_dir;
  std::optional<std::string> file_name;
};

struct FileDialogCancelled {};
struct FileDialogFailed {
  std::string reason;
};
using FileDialogResult = std::variant<std::filesystem::path, FileDialogCancelled, FileDialogFailed>;

enum class FileDialogKind : std::uint8_t { Open = 0, Save = 1, Folder = 2 };
// Open, Save or Folder, as traces print it.
[[nodiscard]] std::string_view file_dialog_kind_name(FileDialogKind kind);

// A dialog queued by a handler. The runtime borrows it to take the request
// out; a request already taken is absent.
struct QueuedFileDialog {
  bool borrowed = false;
  std::optional<FileDialogRequest> request;
  StateFn<void(FileDialogResult)> on_done;
  FileDialogKind kind = FileDialogKind::Open;
};

// The answer to an element query: the path and key of one retained node.
struct ElementAnswer {
  std::string path;
  std::optional<std::string> key;

  friend bool operator==(const ElementAnswer&, const ElementAnswer&) = default;
};

struct ElementQuery;
struct ClipboardReadSlot;

// A pop-up menu a handler opens (tarn/states/popup_menu.h).
struct PopupMenuRequest;

// A note for the application's developer key feed.
struct KeyFeedNote {
  std::string text;
};

struct OpenUrlRequest {
  std::string url;
  std::uint64_t word = 0;
};

struct Announcement {
  std::string text;
  Politeness politeness = Politeness::Polite;
};

struct ChannelSample {
  std::string target;
  std::uint16_t channel = 0;
  float value = 0.0f;
};

struct MotionTraceLines {
  std::vector<std::string> lines;
  std::vector<ChannelSample> samples;
};

struct FocusRequest {
  std::string key;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};

// What a handler asks of the text selection. A target names an element by
// its path, or by a key path pattern.
namespace selection_request {
// Bytes `start` to `end` of the text element the target names.
struct Range {
  std::string target;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
// Everything inside the element the target names.
struct All {
  std::string target;
};
struct Clear {};
}  // namespace selection_request

using SelectionRequest =
    std::variant<selection_request::Range, selection_request::All, selection_request::Clear>;

// One selected part of one selectable, as a handler reads it.
struct SnapshotPiece {
  // Relative to the snapshot's base element when it lies under it: empty
  // for the base itself.
  std::string path;
  // The range without its copy-excluded bytes.
  std::string copy_text;
  // The range as the text stands; empty off a character boundary.
  std::string text;
  std::optional<std::string> key;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t text_len = 0;
  // The range covers all of the selectable's copyable text.
  bool whole = false;

  friend bool operator==(const SnapshotPiece&, const SnapshotPiece&) = default;
};

// What a handler may read of the current selection: its pieces in
// document order, their joined text, and whether the moving end lies
// before the anchor.
struct SelectionSnapshot {
  std::vector<SnapshotPiece> items;
  std::string text;
  bool backward = false;
};

// Where a handler's read of the selection comes from: the runtime builds
// the snapshot only when a handler asks, and shares it until the selection
// or the tree changes.
class SelectionReader {
 public:
  virtual ~SelectionReader() = default;
  // None while nothing is selected.
  [[nodiscard]] virtual std::optional<base::Rc<SelectionSnapshot>> snapshot() = 0;
};

// Which of its two values times an animated window frame: the last
// variant reads its first value, the other three their second. Nothing
// else tells them apart, so they keep their numbers for names.
enum class WindowFrameMotionVariant : std::uint8_t { Variant0, Variant1, Variant2, Variant3 };

struct WindowFrameMotion {
  WindowFrameMotionVariant variant = WindowFrameMotionVariant::Variant0;
  float first = 0.0f;
  float second = 0.0f;
};

// A request to move or resize the window: a resize carries the full set
// of values, a place-only request only fills an empty slot.
struct WindowFrameRequest {
  SizeRequestKind variant = SizeRequestKind::Place;
  std::uint64_t a = 0;
  std::uint32_t b = 0;
  std::uint64_t c = 0;
  std::uint8_t animate = 0;
  std::uint8_t d = 0;
};

// How far an exit request goes; a larger level wins and None loses to all.
enum class ExitRequest : std::uint8_t { CloseWindow = 0, Quit = 1, QuitAndRelaunch = 2, None = 3 };

// The colour handling a handler asks for.
enum class SrgbColors : std::uint8_t { Off = 0, On = 1, None = 2 };

// A point in the element's own coordinates and in the window's.
struct DropPoint {
  Point local;
  Point window;
};

// What an application callback asks of the runtime; merged into the pending
// context when the callback returns and served by the next frame. Members
// marked "input" are seeded for the handler and never merged.
struct HandlerCx {
  static constexpr float kScrollResponse = 0.32f;

  // ORs the bits into the entry of the same key, or appends one.
  void merge_keyed_state(std::string key, std::uint8_t bits) {
    for (KeyedState& entry : keyed_states) {
      if (entry.key == key) {
        entry.bits |= bits;
        return;
      }
    }
    keyed_states.push_back(KeyedState{std::move(key), bits});
  }

  // Hands the list's motion over to the row `row_key` inserted into it,
  // growing into the element at `position`; only an urgency of exactly 1
  // makes the hand-off.
  void hand_off_to_row(std::string list, std::string row_key, std::string position,
                       std::uint8_t kind = 0) {
    list_requests.push_back(ListRequest{list, kind});
    row_requests.push_back(
        ListRowRequest{std::move(list), std::move(row_key), std::move(position)});
  }

  // From the frame after this one, every frame answers under `name`
  // which direct children of the list keyed `list_key` overlap the element
  // keyed `window_key` as they were last drawn.
  void watch_row_window(std::string name, std::string list_key, std::string window_key) {
    row_window_requests.emplace_back(
        std::move(name), RowWindowRequest{std::move(list_key), std::move(window_key), {}});
  }
  // This frame's answer under `name`: the overlapping children's keys in
  // tree order; none for a name never asked or outside the runtime's
  // handlers.
  [[nodiscard]] const std::vector<std::optional<std::string>>* row_window(
      const std::string& name) const {
    if (row_windows == nullptr) return nullptr;
    const auto found = row_windows->find(name);
    return found == row_windows->end() ? nullptr : &found->second.result;
  }

  // The current selection as the handler sees it; none while nothing is
  // selected or outside the runtime's handlers.
  [[nodiscard]] std::optional<base::Rc<SelectionSnapshot>> selection() const {
    if (selection_reader == nullptr) return std::nullopt;
    return selection_reader->snapshot();
  }

  void push_reveal(std::string name) {
    reveal_requests.push_back(RevealRequest{std::move(name), std::nullopt, false, false});
  }

  // The selection this handler asks for; a later request replaces it.
  // A quiet one is reported to no `on_selection_change` handler.
  void request_selection(SelectionRequest request, bool quiet = false) {
    selection_request = std::move(request);
    selection_quiet = quiet ? 1 : 0;
  }

  void push_scroll_to_end(std::string name, bool animate) {
    scroll_to_end_requests.push_back(ScrollToEndRequest{std::move(name), animate});
  }

  // Offsets reached at once.
  void push_scroll_to(std::string name, float x, float y) {
    scroll_to_requests.push_back(
        ScrollToRequest{std::move(name), x, y, std::nullopt, ScrollToRule::Offsets});
  }

  void push_pages(std::string name, std::int32_t pages) {
    page_requests.push_back(PageRequest{std::move(name), pages});
  }

  // Offsets reached with the scroll runtime's own spring.
  void push_keyed_request(std::string_view name, float x, float y) {
    scroll_to_requests.push_back(ScrollToRequest{
        std::string(name), x, y, ScrollToSpring{kScrollResponse, 0.0f}, ScrollToRule::Offsets});
  }

  void push_boxed_request(FileDialogKind kind, FileDialogRequest request,
                          StateFn<void(FileDialogResult)> on_done) {
    file_dialogs.push_back(std::make_shared<QueuedFileDialog>(
        QueuedFileDialog{false, std::move(request), std::move(on_done), kind}));
  }

  // The element at the key path `key`, about to appear, flies in from the
  // window point (x, y) where its text starts.
  void fly_text_from(std::string key, float x, float y) {
    text_flight_requests.push_back(FlightRequest{std::move(key), {x, y, 0.0f, 0.0f}});
  }
  // The text of the element at the key path `from`, as it is drawn now,
  // flies to the text of the element at `to`, which may appear with this
  // frame's commit: the old text moves there fading out while the new one
  // fades in.
  void fly_text(std::string to, std::string from) {
    text_flight_requests.push_back(FlightRequest{std::move(to), {}, std::move(from)});
  }
  // The text of the element at `to`, about to appear, flies in from where
  // the text of the element at the key path `from` starts as it is drawn
  // now, wherever a running flight has it.
  void fly_text_from_element(std::string to, std::string from) {
    text_flight_requests.push_back(
        FlightRequest{std::move(to), {}, std::move(from), TextSource::Origin});
  }
  // The element at the key path `key` flies from the window rectangle.
  void fly_from(std::string key, float x, float y, float width, float height) {
    flight_requests.push_back(FlightRequest{std::move(key), {x, y, width, height}});
  }

  // Attaches the tape to the window, or with none detaches the one it
  // holds; a later request replaces one still pending.
  void set_rewind_tape(std::shared_ptr<RewindTape> tape) { rewind_tape = std::move(tape); }

  // Asking to quit keeps a quit-and-relaunch already asked for.
  void request_exit(ExitRequest level) {
    if (level == ExitRequest::None) return;
    if (exit_request == ExitRequest::None || level > exit_request) exit_request = level;
  }

  // A handler that changed its state marks the frame, keeping the second mark.
  void mark_state_render() { render_mark = with_state_mark(render_mark); }

  // Raised by the input code where a response is urgent; never lowered.
  void raise_urgency() { urgency = urgency == 3 ? 3 : 2; }

  // Merges `other` into this context: lists keep their order, older first;
  // single slots take the newer value; flags are ORed. Taken by reference:
  // every frame absorbs a few handler contexts, and a moved copy of each
  // was built and destroyed only to be read here.
  void absorb(HandlerCx&& other);

  // Whether the context asks for work a frame serves: queries, reveals,
  // scroll and flight requests, a selection change or a window frame.
  [[nodiscard]] bool holds_frame_lists() const;
  // The same lists without the window frame request, as the timer steps
  // and the live reasons read them.
  [[nodiscard]] bool holds_pending_lists() const;

  std::vector<KeyedState> keyed_states;
  std::vector<CommitRequest> commit_requests;
  std::vector<std::shared_ptr<ClipboardReadSlot>> clipboard_reads;
  std::vector<ElementQuery> queries;
  std::vector<FlightRequest> text_flight_requests;
  std::vector<FlightRequest> flight_requests;
  std::vector<RevealRequest> reveal_requests;
  std::vector<ListRequest> list_requests;
  std::vector<ListRowRequest> row_requests;
  std::vector<std::pair<std::string, RowWindowRequest>> row_window_requests;
  std::vector<ScrollToEndRequest> scroll_to_end_requests;
  std::vector<PageRequest> page_requests;
  std::vector<ScrollToRequest> scroll_to_requests;
  std::vector<std::string> scroll_requests;
  // Delays after which the application's tick runs again.
  std::vector<std::chrono::nanoseconds> timers;
  std::vector<KeyEvent> key_events;
  std::vector<OpenUrlRequest> open_urls;
  std::vector<std::shared_ptr<PopupMenuRequest>> popup_menus;
  // Shared slots: the handler that queued one may still hold it while the
  // runtime takes its content out.
  std::vector<std::shared_ptr<QueuedFileDialog>> file_dialogs;
  std::vector<KeyFeedNote> key_feed_notes;
  std::vector<std::string> memo_invalidations;
  // input; the focused field may be secure, so its text is wiped, not freed.
  base::SecretText focused_text;
  std::optional<ClipboardContent> clipboard_write;
  // A rewind tape to attach; an empty pointer detaches.
  std::optional<std::shared_ptr<RewindTape>> rewind_tape;
  std::optional<std::string> window_title;
  std::optional<Announcement> announcement;
  std::optional<MotionTraceLines> motion_trace;
  std::optional<std::pair<std::string, std::string>> font_families;
  std::optional<FocusRequest> focus_request;
  std::optional<SelectionRequest> selection_request;
  // With the request: the change it makes is reported to nobody.
  std::uint8_t selection_quiet = 0;
  std::optional<WindowFrameMotion> window_frame_motion;
  std::optional<std::uint64_t> optional_request;
  std::optional<Instant> frame_clock;              // input
  std::optional<Instant> arrival;                  // input
  std::uint64_t activation = 0;                    // 0: none
  SelectionReader* selection_reader = nullptr;     // input
  const RowWindowRequests* row_windows = nullptr;  // input
  double clock = 0.0;                              // input
  std::optional<WindowFrameRequest> window_frame;
  // Where the window goes on a monitor; the newest request wins.
  std::optional<WindowPlacement> window_placement;
  // A screen position to move the window to; the newest request wins.
  std::optional<ScreenPoint> window_move;
  std::uint32_t modifiers = 0;           // input
  std::uint8_t modifiers_companion = 0;  // input
  std::uint8_t focus_visible = 0;        // input
  std::uint8_t accessibility = 0;        // input
  std::uint8_t input_pending = 0;        // input
  std::uint8_t request_byte_a = 0;
  std::uint8_t focus_visible_byte = 0;
  std::uint8_t keyboard_byte = 0;
  std::uint8_t changed_state = 0;
  std::uint8_t relayout_marks[2] = {0, 0};
  bool text_input_sync = false;
  bool clipboard_clear = false;
  // The clipboard is read into the focused field, as Ctrl+V does.
  bool paste_request = false;
  std::uint8_t request_byte_b = 0;
  bool toggle_maximize = false;
  // Toggles the window's full-screen state.
  bool window_command = false;
  bool blur = false;
  // The commit places every element at its new frame without layout motion,
  // as for a view that shows for the first time.
  bool no_layout_motion = false;
  SrgbColors srgb_colors = SrgbColors::None;
  ExitRequest exit_request = ExitRequest::None;
  RenderMark render_mark = RenderMark::None;
  // The text render mode asked for.
  std::optional<TextRenderMode> text_render_mode;

  // Written by input dispatch for the event being handled; never merged
  // except `urgency`, which merges as the larger.
  std::uint8_t urgency = 0;  // 0 to 3
  bool state_changed = false;
  bool handled = false;
  PointerButton pointer_button = PointerButton::Primary;
  std::uint16_t pointer_button_id = 0;
  // Where a drag from another program is, for its drop handlers: none when
  // the event gave no point or the element is gone.
  std::optional<DropPoint> drop_point;
  std::uint8_t synthetic_press = 0;
  bool from_frame = false;
  bool selection_echo = false;
  std::optional<std::chrono::nanoseconds> drag_repeat_delay;
  // Set on the call a drag handler asked for through `drag_repeat_delay`.
  bool drag_repeat = false;
  // 1 while a key handler runs for an auto-repeat of a held key, which
  // submits, dismisses and presses nothing.
  std::uint8_t key_repeat = 0;
};

// Where a query's answer goes: the callback runs once, with the answer and
// the context of the handler that asked.
struct QueryReplySlot {
  std::optional<StateFn<void(const std::optional<ElementAnswer>&, HandlerCx&)>> callback;
};

// Which element lies at a window point; a key limits the answer to the
// subtree of the first element that answers to it.
struct ElementQuery {
  std::optional<std::string> key;
  std::shared_ptr<QueryReplySlot> reply = std::make_shared<QueryReplySlot>();
  float x = 0.0f;
  float y = 0.0f;
  // 0: only elements painted with an opacity above 0.
  std::uint8_t include_invisible = 0;
};

struct ClipboardReadSlot {
  std::optional<StateFn<void(const PasteContent&, HandlerCx&)>> callback;
};

// The window frame requests of two contexts combined: variant 1 replaces,
// variant 0 fills an empty slot; the flag byte D is ORed.
void merge_window_frame(std::optional<WindowFrameRequest>& target, const WindowFrameRequest& other);

}  // namespace tarn
