/*
 * Receives file drags from other programs over the registered windows and reports them as Entered,
 * Moved, Dropped and Left. The file list is requested as soon as a drag enters, and Entered is
 * held back until the paths are there. One Drag at a time holds the source, the last position and
 * the list's progress; messages from any other source are ignored, except an Enter, which replaces
 * it. A drop that comes before the list waits for it or for its deadline, and the source is then
 * told whether the drop was taken.
 */
#include "platform/wsys/x_drop_target.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/wsys/uri_list.h"
#include "platform/wsys/x_atoms.h"
#include "platform/wsys/x_xdnd_send.h"
#include "platform/wsys/xdnd_message.h"

namespace wsys {
namespace {

// A file list longer than this is no list a drag of files carries.
constexpr long kListLongs = 256 * 1024;
// Types past the first 64 are not read, so a file list named later than that goes unnoticed.
constexpr long kTypeListLongs = 64;

// Filled by position from the names in intern_drop_atoms; both orders must change together.
struct DropAtoms {
  Atom aware, enter, position, status, leave, drop, finished;
  Atom selection, type_list, action_copy, uri_list, incr, property;
};

DropAtoms intern_drop_atoms(Display* d) {
  constexpr std::array names{"XdndAware",     "XdndEnter",      "XdndPosition",  "XdndStatus",
                             "XdndLeave",     "XdndDrop",       "XdndFinished",  "XdndSelection",
                             "XdndTypeList",  "XdndActionCopy", "text/uri-list", "INCR",
                             "TARN_XDND_LIST"};
  std::array<Atom, names.size()> a{};
  intern_atoms(d, names, a);
  return DropAtoms{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12]};
}

// Covers just the messages a source sends to a target. Others give none, and read_x_event passes
// over them.
std::optional<xdnd::Kind> kind_of(const DropAtoms& a, Atom type) {
  if (type == a.enter) return xdnd::Kind::Enter;
  if (type == a.position) return xdnd::Kind::Position;
  if (type == a.leave) return xdnd::Kind::Leave;
  if (type == a.drop) return xdnd::Kind::Drop;
  return std::nullopt;
}

xdnd::Items items_of(const XClientMessageEvent& message) {
  xdnd::Items items{};
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i] = static_cast<std::uint32_t>(message.data.l[i]);
  return items;
}

// One drag from another program over one of the windows.
struct Drag {
  WindowId id;
  ::Window window = 0;
  ::Window source = 0;
  // Whether the source named text/uri-list; without it no list is requested and each position is
  // refused.
  bool offers_list = false;
  // Waiting for the list until then; none once it came or was given up.
  std::optional<Instant> list_deadline;
  std::vector<std::filesystem::path> paths;
  // Entered was reported, which happens only with paths in hand. Moved and Left depend on it, so
  // the handler never hears of a drag it was not shown.
  bool entered = false;
  std::optional<PhysicalPosition> position;
  // The drop came while the list was awaited; whoever clears the deadline must then settle it.
  bool drop_waiting = false;
};

}  // namespace

struct XDropTarget::State {
  Display* display;
  EventLoop& loop;
  DropAtoms atoms;
  ::Window root;
  // Requests the list on this window, which SDL does not know.
  ::Window requestor;
  std::unordered_map<::Window, WindowId> windows;
  std::optional<::Window> own_source;
  std::optional<Drag> drag;

  void send(::Window to, Atom type, const xdnd::Items& items) {
    xdnd::send_message(display, to, type, items);
  }

  // Needs a drag in place, as the window id is taken from it; report before resetting.
  void report(LoopHandler& handler, window_event::FileDrag event) {
    handler.on_event(loop, loop_event::Window{drag->id, std::move(event)});
  }

  // Reads the source's full type list. A missing property or one of another type gives an empty
  // list, which leads to a refusal.
  std::vector<std::uint32_t> listed_types(::Window source) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<std::uint32_t> types;
    if (XGetWindowProperty(display, source, atoms.type_list, 0, kTypeListLongs, False, XA_ATOM,
                           &type, &format, &count, &after, &data) != Success ||
        data == nullptr)
      return types;
    if (type == XA_ATOM && format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i)
        types.push_back(static_cast<std::uint32_t>(items[i]));
    }
    XFree(data);
    return types;
  }

  void enter(LoopHandler& handler, WindowId id, ::Window window, const xdnd::Enter& e) {
    // A source may vanish without XdndLeave, so a new Enter first closes the earlier drag and
    // reports Left if it had been shown.
    if (drag) leave(handler);
    // With no Drag stored, the later messages of the program's own drag find nothing and are
    // ignored too.
    if (own_source && *own_source == e.source) return;
    const std::vector<std::uint32_t> types = e.more_types ? listed_types(e.source) : e.types;
    Drag next;
    next.id = id;
    next.window = window;
    next.source = e.source;
    for (const std::uint32_t t : types)
      next.offers_list |= t == static_cast<std::uint32_t>(atoms.uri_list);
    if (next.offers_list) {
      // Removes what an earlier request may have left, so that the property holds nothing but the
      // coming answer.
      XDeleteProperty(display, requestor, atoms.property);
      XConvertSelection(display, atoms.selection, atoms.uri_list, atoms.property, requestor,
                        CurrentTime);
      XFlush(display);
      next.list_deadline = loop.now() + kDropListLimit;
    }
    drag = std::move(next);
  }

  // Says yes on trust while the list is on its way. Once it has come, or was given up, only actual
  // paths count: an empty list turns the answer to no.
  bool accepts() const {
    return drag->offers_list && (drag->list_deadline || !drag->paths.empty());
  }

  void position(LoopHandler& handler, const xdnd::Position& p) {
    if (!drag || drag->source != p.source) return;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // Positions arrive in root coordinates: with the window at 100,50 a pointer at 130,80 becomes
    // 30,30. The point is stored even before Entered, which then carries it.
    if (XTranslateCoordinates(display, root, drag->window, p.x, p.y, &x, &y, &child) != 0) {
      drag->position = PhysicalPosition{x, y};
      if (drag->entered) report(handler, {window_event::FileDragKind::Moved, drag->position, {}});
    }
    // Sent for each position of the current source, even if the translation failed, because the
    // source waits for an answer.
    send(drag->source, atoms.status,
         xdnd::status_items(static_cast<std::uint32_t>(drag->window), accepts(),
                            static_cast<std::uint32_t>(atoms.action_copy)));
  }

  void leave(LoopHandler& handler) {
    if (drag && drag->entered) report(handler, {window_event::FileDragKind::Left, {}, {}});
    drag.reset();
  }

  void finish(bool accepted) {
    send(drag->source, atoms.finished,
         xdnd::finished_items(static_cast<std::uint32_t>(drag->window), accepted,
                              static_cast<std::uint32_t>(atoms.action_copy)));
  }

  void drop(LoopHandler& handler, const xdnd::Drop& d) {
    if (!drag || drag->source != d.source) return;
    if (drag->list_deadline) {
      drag->drop_waiting = true;
      return;
    }
    deliver_drop(handler);
  }

  // Hands over the paths, then tells the source, then forgets the drag. Without paths nothing is
  // reported, but the source still gets a refusing XdndFinished and need not wait.
  void deliver_drop(LoopHandler& handler) {
    const bool accepted = !drag->paths.empty();
    if (accepted) {
      report(handler, {window_event::FileDragKind::Dropped, drag->position, drag->paths});
    }
    finish(accepted);
    drag.reset();
  }

  std::optional<std::string> take_list() {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // True deletes the property once it was read to its end, which tells the owner that the data
    // was taken. The limit counts 4-byte units, so up to 1 MiB is read.
    const int read = XGetWindowProperty(display, requestor, atoms.property, 0, kListLongs, True,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
    if (read != Success || data == nullptr) return std::nullopt;
    std::optional<std::string> list;
    // Takes only a whole list of bytes: an INCR transfer, which comes in pieces, or a remainder
    // past the limit counts as no list.
    if (format == 8 && type != atoms.incr && after == 0)
      list.emplace(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return list;
  }

  void list_arrived(LoopHandler& handler, const XSelectionEvent& e) {
    if (e.requestor != requestor || e.selection != atoms.selection) return;
    // The property is read even if the drag is already over, so that the late answer is cleared
    // away. A property of None means the source refused.
    const std::optional<std::string> list = e.property == None ? std::nullopt : take_list();
    if (!drag || !drag->list_deadline) return;
    drag->list_deadline.reset();
    if (list) drag->paths = uri_list::read_uri_list(*list);
    if (!drag->paths.empty()) {
      drag->entered = true;
      report(handler, {window_event::FileDragKind::Entered, drag->position, drag->paths});
    }
    // Also runs when the list was empty or refused, since the source of a waiting drop still needs
    // its answer.
    if (drag->drop_waiting) deliver_drop(handler);
  }
};

XDropTarget::XDropTarget(Display* display, EventLoop& loop)
    : state_(std::make_unique<State>(State{
          display, loop, intern_drop_atoms(display), DefaultRootWindow(display), 0, {}, {}, {}})) {
  // Created after State, whose display and root it needs.
  state_->requestor = XCreateSimpleWindow(display, state_->root, -1, -1, 1, 1, 0, 0, 0);
}

XDropTarget::~XDropTarget() {
  XDestroyWindow(state_->display, state_->requestor);
}

void XDropTarget::add_window(WindowId id, std::uint64_t x_window) {
  // Format 32 property data is passed to Xlib as long, so the version is widened first.
  const auto version = static_cast<long>(xdnd::kVersion);
  XChangeProperty(state_->display, x_window, state_->atoms.aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XFlush(state_->display);
  state_->windows[static_cast<::Window>(x_window)] = id;
}

// The window is going away, so its drag is dropped with neither Left nor XdndFinished.
void XDropTarget::forget_window(WindowId id) {
  std::erase_if(state_->windows, [id](const auto& entry) { return entry.second == id; });
  if (state_->drag && state_->drag->id == id) state_->drag.reset();
}

void XDropTarget::set_own_source(std::optional<std::uint64_t> source) {
  state_->own_source =
      source ? std::optional<::Window>(static_cast<::Window>(*source)) : std::nullopt;
}

void XDropTarget::read_x_event(const XEvent& event, LoopHandler& handler) {
  State& s = *state_;
  // Comes before the window lookup, because the list is delivered to the requestor, which is not
  // among the registered windows.
  if (event.type == SelectionNotify) {
    s.list_arrived(handler, event.xselection);
    return;
  }
  if (event.type != ClientMessage) return;
  const auto window = s.windows.find(event.xclient.window);
  if (window == s.windows.end()) return;
  const std::optional<xdnd::Kind> kind = kind_of(s.atoms, event.xclient.message_type);
  if (!kind) return;
  const std::optional<xdnd::Message> message =
      xdnd::read_message(*kind, event.xclient.format, items_of(event.xclient));
  if (!message) return;
  if (const auto* e = std::get_if<xdnd::Enter>(&*message)) {
    s.enter(handler, window->second, window->first, *e);
  } else if (const auto* p = std::get_if<xdnd::Position>(&*message)) {
    s.position(handler, *p);
  } else if (const auto* l = std::get_if<xdnd::Leave>(&*message)) {
    // The source is compared here because leave() itself does not ask who sent it; enter calls it
    // for a drag of any source.
    if (s.drag && s.drag->source == l->source) s.leave(handler);
  } else if (const auto* d = std::get_if<xdnd::Drop>(&*message)) {
    s.drop(handler, *d);
  }
}

// Gives up on the list. The drag stays, but without paths accepts() now says no, and a drop
// already waiting is finished as refused.
void XDropTarget::expire(Instant now, LoopHandler& handler) {
  State& s = *state_;
  if (!s.drag || !s.drag->list_deadline || *s.drag->list_deadline > now) return;
  s.drag->list_deadline.reset();
  if (s.drag->drop_waiting) s.deliver_drop(handler);
}

std::optional<Instant> XDropTarget::deadline() const {
  return state_->drag ? state_->drag->list_deadline : std::nullopt;
}

}  // namespace wsys
