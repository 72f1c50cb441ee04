/*
 * Carries one outgoing XDND drag from grab to outcome, with all of its progress kept in an
 * optional Run that is empty between drags. start fills the Run; pointer events, target replies
 * and expired deadlines then move it on, and end alone clears it and calls the done callback. The
 * target gets one position at a time: a newer one waits until the XdndStatus for the last arrives
 * or times out. A release is held back by the same wait. While the Run lives, the offers prepared
 * at the start answer selection requests, also after the drop has been sent.
 */
#include "platform/wsys/x_drag_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/wsys/uri_list.h"
#include "platform/wsys/x_atoms.h"
#include "platform/wsys/x_selection.h"
#include "platform/wsys/x_xdnd_send.h"
#include "platform/wsys/xdnd_message.h"

namespace wsys {
namespace {

// Each target goes whole in one property, which any server takes up to
// 256 KiB.
constexpr std::size_t kDragPngLimit = 256 * 1024;

// Deeper than any window manager nests its frames.
constexpr int kMaxDepth = 32;

// Members are filled by position from the name list in intern_drag_atoms, so a new atom must go in
// at the same place in both.
struct Atoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, type_list;
  Atom copy, move, link, targets, uri_list, gnome_files, utf8, text_plain, png;
};

Atoms intern_drag_atoms(Display* d) {
  constexpr std::array names{"XdndAware",
                             "XdndEnter",
                             "XdndPosition",
                             "XdndStatus",
                             "XdndLeave",
                             "XdndDrop",
                             "XdndFinished",
                             "XdndSelection",
                             "XdndTypeList",
                             "XdndActionCopy",
                             "XdndActionMove",
                             "XdndActionLink",
                             "TARGETS",
                             "text/uri-list",
                             "x-special/gnome-copied-files",
                             "UTF8_STRING",
                             "text/plain;charset=utf-8",
                             "image/png"};
  std::array<Atom, names.size()> a{};
  intern_atoms(d, names, a);
  // The index ties name to member: a[0] is XdndAware and goes to aware, a[17] is image/png and
  // goes to png.
  return Atoms{a[0], a[1],  a[2],  a[3],  a[4],  a[5],  a[6],  a[7],  a[8],
               a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17]};
}

// One target the drag offers, with its bytes.
struct Offer {
  Atom type;
  std::string data;
};

// Turns the drag's content into ready bytes per target, so a request is later answered by lookup
// alone. A drag of one file with no text and no picture gives five offers: two file lists and the
// path under three text types.
std::vector<Offer> offers_of(const Atoms& a, const DragOut& drag) {
  std::vector<Offer> offers;
  if (!drag.files.empty()) {
    offers.push_back({a.uri_list, uri_list::write_uri_list(drag.files)});
    offers.push_back({a.gnome_files, uri_list::write_gnome_copied_files(drag.files)});
  }
  // Files without a text of their own are also offered as text, but just the first path: three
  // dragged files still paste as one path into a text field.
  const std::optional<std::string> text =
      drag.text ? drag.text
                : (drag.files.empty() ? std::nullopt : std::optional(drag.files.front().string()));
  if (text) {
    offers.push_back({a.utf8, *text});
    offers.push_back({a.text_plain, *text});
    // STRING means Latin-1 by X convention, so the UTF-8 text is converted for it while the two
    // targets above take it unchanged.
    offers.push_back({XA_STRING, latin1_from_utf8(*text)});
  }
  // The limit is inclusive: 262144 bytes are offered, 262145 are not. A larger image is left out
  // and the other offers stand.
  if (drag.png && drag.png->size() <= kDragPngLimit) offers.push_back({a.png, *drag.png});
  return offers;
}

// Copied is the fallback, so a target that names no action or an unknown one never makes the
// source believe its data was moved.
DragOutEnd outcome_of(const Atoms& a, Atom action) {
  if (action == a.move) return DragOutEnd::Moved;
  if (action == a.link) return DragOutEnd::Linked;
  return DragOutEnd::Copied;
}

// A drag under way.
struct Run {
  ::Window from = 0;
  // What SDL selects on `from`, given back when the drag ends.
  long from_mask = 0;
  // Kept for the whole drag, as the picture and the self_drop choice are read again on later
  // motions.
  DragOut data;
  DragOutDone done;
  std::vector<Offer> offers;
  ::Window image = 0;
  ::Window target = 0;
  // The current target's latest answer; cleared when the target changes or lets a position time
  // out.
  bool accepted = false;
  // The action from the last XdndStatus, used when XdndFinished names none.
  Atom action = 0;
  // An XdndStatus is awaited until then; a position that came meanwhile
  // waits for it.
  std::optional<Instant> status_deadline;
  // Holds the newest point alone; each further motion overwrites it.
  std::optional<std::pair<int, int>> waiting_position;
  bool released = false;
  // Set once XdndDrop is sent. From then on motions are ignored and a cancel sends no XdndLeave.
  std::optional<Instant> finish_deadline;
};

}  // namespace

struct XDragSource::State {
  Display* display;
  std::function<bool(std::uint64_t)> own;
  Atoms atoms;
  ::Window root;
  ::Window window;
  std::optional<Run> run;

  void send(::Window to, Atom type, const xdnd::Items& items) {
    xdnd::send_message(display, to, type, items);
  }

  [[nodiscard]] std::uint32_t self() const { return static_cast<std::uint32_t>(window); }

  // Gives the XDND version a window announces, or none when the property is missing, malformed or
  // below kMinVersion. Such a window is treated as not aware and the search goes on beneath it.
  std::optional<std::uint32_t> aware_version(::Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr)
      return std::nullopt;
    std::optional<std::uint32_t> version;
    // Xlib hands out format 32 data as an array of long, whatever the width of long, so it is read
    // as unsigned long and then narrowed.
    if (format == 32 && count == 1)
      version = static_cast<std::uint32_t>(*reinterpret_cast<const unsigned long*>(data));
    XFree(data);
    if (version && *version < xdnd::kMinVersion) return std::nullopt;
    return version;
  }

  // The XDND-aware window under the root point, down from the root; the
  // drag picture takes no input, so the walk passes under it.
  ::Window target_at(int x, int y) {
    ::Window at = root;
    // Each round asks for the child of the present window that holds the point and steps into it.
    // With root, frame and client nested, round one tests the frame and round two the client; the
    // outermost aware window wins.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
      int wx = 0;
      int wy = 0;
      ::Window child = 0;
      if (XTranslateCoordinates(display, root, at, x, y, &wx, &wy, &child) == 0 || child == 0)
        return 0;
      at = child;
      // One of the program's own windows stops the search with no target unless the drag allows
      // self_drop; nothing beneath it is tried.
      if (aware_version(at)) return own(at) && !run->data.self_drop ? 0 : at;
    }
    return 0;
  }

  // Keeps the hot spot under the pointer: at 500,300 with a hot spot of 10,5 the window goes to
  // 490,295.
  void show_picture(int x, int y) {
    if (!run->image) return;
    const DragPicture& p = *run->data.picture;
    XMoveWindow(display, run->image, x - p.hot_x, y - p.hot_y);
  }

  // An override-redirect window of 32-bit depth that takes no input. The
  // picture is its background, which the server paints itself: the window
  // never shows empty while the loop is busy drawing a frame.
  void make_picture_window(int x, int y) {
    const std::optional<DragPicture>& p = run->data.picture;
    // The server copy below reads width * height * 4 bytes, so a 64 by 64 picture must bring
    // exactly 16384. On a mismatch the drag goes on without a picture.
    if (!p || p->width == 0 || p->height == 0 ||
        p->bgra.size() != std::size_t{p->width} * p->height * 4)
      return;
    // Without a 32-bit true colour visual there is no picture either, and run->image stays 0,
    // which show_picture and end both check.
    XVisualInfo visual{};
    if (XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &visual) == 0) return;
    const Pixmap picture = XCreatePixmap(display, root, p->width, p->height, 32);
    GC gc = XCreateGC(display, picture, 0, nullptr);
    XImage* image = XCreateImage(display, visual.visual, 32, ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(p->bgra.data())),
                                 p->width, p->height, 32, static_cast<int>(p->width * 4));
    if (image != nullptr) {
      XPutImage(display, picture, gc, image, 0, 0, 0, 0, p->width, p->height);
      // XDestroyImage would free the pixel data, which belongs to the drag's picture, so the
      // pointer is taken out first.
      image->data = nullptr;
      XDestroyImage(image);
    }
    XFreeGC(display, gc);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // Colormap and border pixel must be given: the visual and depth differ from the root's, and
    // inheriting either from the parent would make the server refuse the window with BadMatch.
    attributes.colormap = XCreateColormap(display, root, visual.visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixmap = picture;
    run->image = XCreateWindow(
        display, root, x - p->hot_x, y - p->hot_y, p->width, p->height, 0, 32, InputOutput,
        visual.visual, CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixmap, &attributes);
    // A set of no rectangles leaves an empty input region. It is set before the window is mapped,
    // so the picture never stands between pointer and target.
    XShapeCombineRectangles(display, run->image, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(display, run->image);
    // The server keeps the pixmap alive as long as the window's background uses it, so our own
    // handle can go now.
    XFreePixmap(display, picture);
    XFreeColormap(display, attributes.colormap);
    XFlush(display);
  }

  // Every position sent starts the status limit anew. Callers make sure that no earlier answer is
  // still awaited.
  void send_position(int x, int y) {
    const Instant now = std::chrono::steady_clock::now();
    send(run->target, atoms.position,
         xdnd::position_items(self(), x, y, CurrentTime, static_cast<std::uint32_t>(atoms.copy)));
    run->status_deadline = now + kDragStatusLimit;
  }

  // Once the button is let go the drop is where it was: motions queued
  // before the grab that come after move it no more.
  void motion(int x, int y) {
    if (!run || run->released || run->finish_deadline) return;
    show_picture(x, y);
    const ::Window target = target_at(x, y);
    // The old target hears XdndLeave before the new one hears XdndEnter. The old answer, deadline
    // and waiting point are dropped with it, since none of them says anything about the new
    // target.
    if (target != run->target) {
      if (run->target != 0) send(run->target, atoms.leave, xdnd::leave_items(self()));
      run->target = target;
      run->accepted = false;
      run->status_deadline.reset();
      run->waiting_position.reset();
      if (target != 0) send(target, atoms.enter, xdnd::enter_items(self(), offered_types()));
    }
    if (run->target == 0) return;
    // With an answer outstanding the point is only stored: motions to 10, 20 and 30 during one
    // wait lead to a single further position, at 30.
    if (run->status_deadline) {
      run->waiting_position = std::pair(x, y);
      return;
    }
    send_position(x, y);
  }

  std::vector<std::uint32_t> offered_types() const {
    std::vector<std::uint32_t> types;
    for (const Offer& offer : run->offers)
      types.push_back(static_cast<std::uint32_t>(offer.type));
    return types;
  }

  void status(const xdnd::StatusReply& s) {
    // Drops replies from a target already left, and replies that come after their position timed
    // out or when none was sent.
    if (!run || s.target != run->target || !run->status_deadline) return;
    // Cleared before answered() runs, because a waiting position sent there sets a new deadline.
    run->status_deadline.reset();
    run->accepted = s.accepted;
    run->action = s.action;
    answered();
  }

  // The target answered a position or let its time run out. A position
  // that came meanwhile goes to it first, so a release decides the drop
  // on the answer for the point where the button was let go, never on an
  // earlier point's.
  void answered() {
    // The exchange empties the slot, so the point is sent once. Its own answer brings control back
    // here, and then the release can be decided.
    if (const auto waiting = std::exchange(run->waiting_position, std::nullopt)) {
      send_position(waiting->first, waiting->second);
    } else if (run->released) {
      decide_drop();
    }
  }

  // Marks the button as let go, which freezes the target. If an answer is awaited the decision is
  // left to answered(), reached from status or from expire. A second call does nothing.
  void release() {
    if (!run || run->released) return;
    run->released = true;
    if (!run->status_deadline) decide_drop();
  }

  // Sends the drop if the target accepted the last position, and otherwise ends the drag. After a
  // drop the Run must stay, since the target still fetches the data through serve.
  void decide_drop() {
    if (run->target != 0 && run->accepted) {
      send(run->target, atoms.drop, xdnd::drop_items(self(), CurrentTime));
      run->finish_deadline = std::chrono::steady_clock::now() + kDragFinishLimit;
      return;
    }
    cancel();
  }

  // Ends the drag on the target's final word, which counts only after a drop was sent and only
  // from the window it was sent to.
  void finished(const xdnd::Finished& f) {
    if (!run || !run->finish_deadline || f.target != run->target) return;
    if (!f.accepted) {
      end(DragOutEnd::Cancelled);
      return;
    }
    // An action of 0 means none was named, so the one agreed in the last status decides between
    // moved, linked and copied.
    end(outcome_of(atoms, f.action != 0 ? f.action : run->action));
  }

  // A target that was entered but not dropped on is told to forget the drag. Once the drop is
  // sent, XdndLeave would contradict it and is left out.
  void cancel() {
    if (!run) return;
    if (run->target != 0 && !run->finish_deadline)
      send(run->target, atoms.leave, xdnd::leave_items(self()));
    end(DragOutEnd::Cancelled);
  }

  // Undoes what start set up: the grabs, the event mask, the selection and the picture window.
  // Callers must not touch run afterwards.
  void end(DragOutEnd outcome) {
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XSelectInput(display, run->from, run->from_mask);
    // Another client may have taken the selection since; clearing it unasked would take it from
    // that client.
    if (XGetSelectionOwner(display, atoms.selection) == window)
      XSetSelectionOwner(display, atoms.selection, None, CurrentTime);
    if (run->image != 0) XDestroyWindow(display, run->image);
    XFlush(display);
    // The callback is moved out and the Run cleared before the call, so a callback that starts
    // another drag finds no old one in its place.
    DragOutDone done = std::move(run->done);
    run.reset();
    done(outcome);
  }

  // Answers one request for the drag's data. The reply begins as a refusal, property None, and
  // names a property only once data has been written there.
  void serve(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Older requestors may leave the property None; by the selection convention the target's name
    // then serves as the property.
    const Atom property = request.property != None ? request.property : request.target;
    if (run && request.selection == atoms.selection) {
      if (request.target == atoms.targets) {
        // Format 32 data must be handed to Xlib as an array of long, so the atoms are widened into
        // one here and in start.
        std::vector<long> types{static_cast<long>(atoms.targets)};
        for (const Offer& offer : run->offers)
          types.push_back(static_cast<long>(offer.type));
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data()),
                        static_cast<int>(types.size()));
        reply.xselection.property = property;
      }
      for (const Offer& offer : run->offers) {
        if (offer.type != request.target) continue;
        XChangeProperty(display, request.requestor, property, offer.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offer.data.data()),
                        static_cast<int>(offer.data.size()));
        reply.xselection.property = property;
      }
    }
    // Sent also when refusing, with no drag under way or an unknown target, because the requestor
    // waits for a SelectionNotify.
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
  }

  void client_message(const XClientMessageEvent& message) {
    if (message.window != window) return;
    xdnd::Items items{};
    // The message carries longs, which may be 64 bits wide, while XDND items are 32 bits; the low
    // 32 are kept.
    for (std::size_t i = 0; i < items.size(); ++i)
      items[i] = static_cast<std::uint32_t>(message.data.l[i]);
    if (message.message_type == atoms.status) {
      const auto read = xdnd::read_message(xdnd::Kind::StatusReply, message.format, items);
      if (read) status(std::get<xdnd::StatusReply>(*read));
    } else if (message.message_type == atoms.finished) {
      const auto read = xdnd::read_message(xdnd::Kind::Finished, message.format, items);
      if (read) finished(std::get<xdnd::Finished>(*read));
    }
  }
};

XDragSource::XDragSource(Display* display, std::function<bool(std::uint64_t)> own)
    : state_(std::make_unique<State>(State{display,
                                           std::move(own),
                                           intern_drag_atoms(display),
                                           DefaultRootWindow(display),
                                           0,
                                           {}})) {
  // State is built with window 0 because the window needs the display and root already stored in
  // it. It is an unmapped 1 by 1 window that owns the selection and receives the targets' replies.
  state_->window = XCreateSimpleWindow(display, state_->root, -1, -1, 1, 1, 0, 0, 0);
  const auto version = static_cast<long>(xdnd::kVersion);
  XChangeProperty(display, state_->window, state_->atoms.aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

XDragSource::~XDragSource() {
  // Comes before the window is destroyed: a running drag still sends XdndLeave in its name, gives
  // back the grabs and calls its callback.
  cancel();
  XDestroyWindow(state_->display, state_->window);
}

bool XDragSource::running() const {
  return state_->run.has_value();
}

// Takes the grab first and creates the Run only once it is held, so a failure just restores the
// mask and reports Cancelled. No drag may be running, since emplace would replace its Run without
// calling its callback.
void XDragSource::start(std::uint64_t x_window, DragOut drag, DragOutDone done, Instant) {
  State& s = *state_;
  const auto from = static_cast<::Window>(x_window);
  // SDL puts its own grab state back at every EnterNotify of its window,
  // which lets go of a grab of this connection; a grab taken while the
  // pointer is outside the window brings one. So the window's crossings go
  // unselected while the drag holds the pointer.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(s.display, from, &attributes) == 0) {
    done(DragOutEnd::Cancelled);
    return;
  }
  XSelectInput(s.display, from, attributes.your_event_mask & ~(EnterWindowMask | LeaveWindowMask));
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  // With owner_events False the pointer events are reported on the grab window, even over other
  // programs, which is why read_x_event can compare the motion's window with from.
  if (XGrabPointer(s.display, from, False, mask, GrabModeAsync, GrabModeAsync, None, None,
                   CurrentTime) != GrabSuccess) {
    XSelectInput(s.display, from, attributes.your_event_mask);
    done(DragOutEnd::Cancelled);
    return;
  }
  XGrabKeyboard(s.display, from, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  s.run.emplace();
  s.run->from = from;
  s.run->from_mask = attributes.your_event_mask;
  // The offers are built from drag before the next line moves it away.
  s.run->offers = offers_of(s.atoms, drag);
  s.run->data = std::move(drag);
  s.run->done = std::move(done);
  // The selection is owned before any target hears of the drag, as a target may ask for the data
  // as soon as it is entered.
  XSetSelectionOwner(s.display, s.atoms.selection, s.window, CurrentTime);
  std::vector<long> types;
  for (const Offer& offer : s.run->offers)
    types.push_back(static_cast<long>(offer.type));
  // XdndEnter has room for three types, so the full list stands in this property for targets to
  // read.
  XChangeProperty(s.display, s.window, s.atoms.type_list, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types.data()),
                  static_cast<int>(types.size()));
  ::Window root = 0;
  ::Window child = 0;
  int x = 0;
  int y = 0;
  int wx = 0;
  int wy = 0;
  unsigned buttons = 0;
  // Gives the pointer in root coordinates, so the picture and the first target are right without
  // waiting for a motion.
  XQueryPointer(s.display, s.root, &root, &child, &x, &y, &wx, &wy, &buttons);
  s.make_picture_window(x, y);
  s.motion(x, y);
  // Drawing the picture may have held the loop while the hand let go: its
  // release went to the window before the grab, and the drop is here.
  if ((buttons & Button1Mask) == 0) s.release();
}

void XDragSource::cancel() {
  state_->cancel();
}

void XDragSource::read_x_event(const XEvent& event, LoopHandler&) {
  State& s = *state_;
  switch (event.type) {
    case MotionNotify:
      if (s.run && event.xmotion.window == s.run->from) {
        s.motion(event.xmotion.x_root, event.xmotion.y_root);
        // A motion queued before the grab may come after the button was
        // already let go: the drop is where it was let go.
        if ((event.xmotion.state & Button1Mask) == 0) s.release();
      }
      break;
    case ButtonRelease:
      // Letting go of any other button does not end the drag.
      if (s.run && event.xbutton.button == Button1) s.release();
      break;
    case KeyPress: {
      // XLookupKeysym wants a pointer to a mutable event, hence the copy; index 0 is the unshifted
      // symbol.
      XKeyEvent key = event.xkey;
      if (s.run && XLookupKeysym(&key, 0) == XK_Escape) s.cancel();
      break;
    }
    case ClientMessage:
      s.client_message(event.xclient);
      break;
    case SelectionRequest:
      if (event.xselectionrequest.owner == s.window) s.serve(event.xselectionrequest);
      break;
    default:
      break;
  }
}

// A missing XdndFinished ends the drag. A missing XdndStatus only counts as a refusal, and the
// drag goes on unless the button was already let go with no newer point waiting.
void XDragSource::expire(Instant now) {
  State& s = *state_;
  if (!s.run) return;
  if (s.run->finish_deadline && *s.run->finish_deadline <= now) {
    s.end(DragOutEnd::Cancelled);
    return;
  }
  if (s.run->status_deadline && *s.run->status_deadline <= now) {
    s.run->status_deadline.reset();
    s.run->accepted = false;
    s.answered();
  }
}

std::optional<Instant> XDragSource::deadline() const {
  if (!state_->run) return std::nullopt;
  // The two are not set together: a drop is decided only after the status deadline is cleared, and
  // no position is sent after it.
  return state_->run->finish_deadline ? state_->run->finish_deadline : state_->run->status_deadline;
}

std::optional<std::uint64_t> XDragSource::source_window() const {
  return state_->window;
}

}  // namespace wsys
