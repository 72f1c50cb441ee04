/*
 * Carries the window system's events to the window hosts and decides when the loop sleeps and when
 * it ends. The first resume turns the declared windows into hosts, whose position in `hosts_` is
 * the slot that posted events address. Wakes, launches and session ends are posted through the
 * loop's proxy and handled in `user_event`. Most handlers finish in `reap_closed_hosts`, which
 * starts the quit once no open host keeps the loop alive, and `about_to_wait` sets the next sleep.
 * The quits started here go through `quit_hosts`, which follows the steps of the quit sequence.
 */
#include "tarn/window/event_loop.h"
#include "tarn/runtime/tooling/interaction/exporter.h"
#include "tarn/runtime/tooling/interaction/perf_switch.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/fatal.h"
#include "base/overload.h"
#include "platform/os/process_list.h"
#include "platform/textlayout/process_locale.h"
#include "platform/wsys/sdl.h"
#include "tarn-core/trace.h"
#include "tarn/clipboard/worker.h"
#include "tarn/env_settings.h"
#include "tarn/render/display_probe.h"
#include "tarn/runtime/interaction/arrival.h"
#include "tarn/runtime/open_url/incoming.h"
#include "tarn/tooling/readiness_file.h"
#include "tarn/window/launch_forwarding.h"
#include "tarn/window/loop_handler.h"
#include "tarn/window/native/registries.h"
#include "tarn/window/quit_sequence.h"

namespace tarn {

namespace {

// At most one loop wake event is in the channel at a time.
std::atomic<bool> wake_pending{false};

thread_local bool in_handler = false;
thread_local bool in_wake = false;

// Set for the length of a handler call; a nested call leaves it set.
class InHandler {
 public:
  InHandler() : saved_(in_handler) { in_handler = true; }
  ~InHandler() { in_handler = saved_; }
  InHandler(const InHandler&) = delete;
  InHandler& operator=(const InHandler&) = delete;

 private:
  // The outer value, put back at the end: `reap_closed_hosts` called from an event handler must
  // not clear the flag for the rest of that handler.
  bool saved_;
};

struct LaunchWakerSlot {
  std::mutex mutex;
  std::function<bool()> waker;
};

LaunchWakerSlot& launch_waker_slot() {
  static LaunchWakerSlot slot;
  return slot;
}

bool post(const wsys::Proxy& proxy, HostEvent event) {
  return proxy.send(std::make_unique<PostedHostEvent>(std::move(event)));
}

// Each declaration followed by its children, depth first.
void flatten(std::vector<std::unique_ptr<WindowDecl>>& declarations,
             std::vector<std::unique_ptr<WindowDecl>>& out) {
  for (std::unique_ptr<WindowDecl>& declaration : declarations) {
    // Children are taken before the move, which leaves the parent's pointer null. A with children
    // B and C, followed by D, comes out as A, B, C, D, and that order gives the slots.
    std::vector<std::unique_ptr<WindowDecl>> children = declaration->take_children();
    out.push_back(std::move(declaration));
    flatten(children, out);
  }
}

void check_keys(const std::vector<std::unique_ptr<WindowDecl>>& declarations) {
  std::set<std::string> seen;
  for (const auto& declaration : declarations) {
    const std::string key = declaration->key();
    // The list is already flattened, so a key must be unique among all windows, not just among
    // siblings.
    if (key.empty() || !seen.insert(key).second) {
      base::fatal("window keys: empty or duplicate window key: " + key);
    }
  }
}

}  // namespace

void LoopWaker::wake() const {
  // Of several threads the first reads false and posts; the others read true and rely on the event
  // already under way.
  if (wake_pending.exchange(true)) return;
  // A failed post takes the flag back, since no event will arrive to clear it and every later wake
  // would return early.
  if (!post(proxy_, HostEvent{HostEventKind::LoopWake, 0, {}})) wake_pending = false;
}

void install_launch_waker(std::function<bool()> waker) {
  // Declared before the lock and so destroyed after its release: the old waker's captures are not
  // torn down with the mutex held.
  std::function<bool()> previous;
  LaunchWakerSlot& slot = launch_waker_slot();
  const std::lock_guard lock(slot.mutex);
  previous.swap(slot.waker);
  slot.waker = std::move(waker);
}

bool call_launch_waker() {
  LaunchWakerSlot& slot = launch_waker_slot();
  // Held during the call, so a waker must not install or call a waker itself, which would lock the
  // same mutex twice. An empty slot answers false.
  const std::lock_guard lock(slot.mutex);
  return slot.waker && slot.waker();
}

LoopHandler::LoopHandler(DevOptions options, wsys::Proxy sender, WindowBuilder builder,
                         std::function<void()> last_step)
    : options_(std::move(options)),
      sender_(std::move(sender)),
      pending_builder_(std::move(builder)),
      last_step_(std::move(last_step)) {}

// Null both for a slot past the end and for one whose host was dropped, so callers need a single
// check.
WindowHost* LoopHandler::host(std::size_t slot) const {
  return slot < hosts_.size() ? hosts_[slot].get() : nullptr;
}

void LoopHandler::on_event(wsys::EventLoop& loop, wsys::LoopEvent event) {
  const InHandler scope;
  std::visit(base::Overload{
                 [&](wsys::loop_event::NewEvents& e) { new_events(loop, e.cause); },
                 [&](wsys::loop_event::Window& e) { window_event(loop, e.id, std::move(e.event)); },
                 [&](wsys::loop_event::User& e) {
                   // Only host events travel through this loop's proxy.
                   if (auto* posted = dynamic_cast<PostedHostEvent*>(e.event.get())) {
                     user_event(loop, std::move(posted->event));
                   }
                 },
                 [&](wsys::loop_event::Resumed&) { resumed(loop); },
                 [&](wsys::loop_event::AboutToWait&) { about_to_wait(loop); },
                 [&](wsys::loop_event::Exiting& e) { exiting(loop, e); },
             },
             event);
}

void LoopHandler::new_events(wsys::EventLoop& loop, const wsys::StartCause& cause) {
  const InHandler scope;
  for (auto& host : hosts_) {
    if (host) host->new_events(loop, cause);
  }
  if (!pending_builder_) reap_closed_hosts(loop);
}

void LoopHandler::window_event(wsys::EventLoop& loop, wsys::WindowId id, wsys::WindowEvent event) {
  const InHandler scope;
  if (std::holds_alternative<wsys::window_event::Destroyed>(event)) {
    // The owning host does not get this event; unless the loop is already exiting, one destroyed
    // window ends all of them.
    window_destroyed(loop);
    return;
  }
  if (std::holds_alternative<wsys::window_event::CloseRequested>(event)) {
    // Worked out before the host sees the close: the owner is marked only if it is the last open
    // host that keeps the loop alive. With two such windows, closing the first marks nothing, and
    // closing the second marks it.
    bool kept_by_another = false;
    WindowHost* owner = nullptr;
    for (auto& host : hosts_) {
      if (!host) continue;
      if (host->owns_window(id)) {
        if (owner == nullptr) owner = host.get();
      } else if (!host->is_closed() && host->keep_alive_when_closed()) {
        kept_by_another = true;
      }
    }
    if (!kept_by_another && owner != nullptr && owner->keep_alive_when_closed()) {
      owner->mark_close_requested();
    }
  }
  for (auto& host : hosts_) {
    if (!host || !host->owns_window(id)) continue;
    if (wsys::carries_input(event)) {
      const ArrivalScope arrival(loop.now());
      host->window_event(loop, id, std::move(event));
    } else {
      host->window_event(loop, id, std::move(event));
    }
    // The event has been moved into this host, so no second one can receive it.
    break;
  }
  reap_closed_hosts(loop);
}

void LoopHandler::user_event(wsys::EventLoop& loop, HostEvent event) {
  const InHandler scope;
  switch (event.kind) {
    case HostEventKind::Activate:
      activate(loop);
      break;
    case HostEventKind::Quit: {
      const auto* given = std::get_if<QuitCause>(&event.payload);
      // A quit that carries no cause counts as a session query.
      const QuitCause cause = given ? *given : QuitCause::SessionQuery;
      // Only a session that asks leaves the loop running.
      const bool ends = cause != QuitCause::SessionQuery;
      // `ends` also decides the hiding: for a query the windows stay on screen, as the loop may
      // run on.
      quit_hosts(loop,
                 QuitEvent{.kind = QuitEventKind::Quit,
                           .exit = ends,
                           .relaunch = cause == QuitCause::AppRelaunch},
                 ends);
      reap_closed_hosts(loop);
      break;
    }
    case HostEventKind::LoopWake:
      wake(loop);
      break;
    default:
      // A host that is gone drops the event and the text it carries.
      if (WindowHost* target = host(event.slot)) target->user_event(loop, std::move(event));
      reap_closed_hosts(loop);
      break;
  }
}

void LoopHandler::wake(wsys::EventLoop& loop) {
  // Cleared before the hosts are served, so that a wake made from here on posts a new event and is
  // not lost in this one.
  wake_pending = false;
  // A nested call stops here and leaves the outer one to finish its round.
  if (in_wake) return;
  in_wake = true;
  const Instant now = loop.now();
  for (auto& host : hosts_) {
    if (!host) continue;
    // Only hosts whose time has come are served: at 100, a host due at 90 gets the call and one
    // due at 120 does not.
    if (const auto at = host->next_wake(loop); at && *at <= now) {
      host->new_events(loop, wsys::ResumeTimeReached{*at, *at});
    }
  }
  // Does the round that precedes a sleep, so that the deadline is set anew after the hosts' work.
  about_to_wait(loop);
  reap_closed_hosts(loop);
  in_wake = false;
}

std::vector<HostStatus> LoopHandler::statuses(wsys::EventLoop& loop) const {
  std::vector<HostStatus> list;
  list.reserve(hosts_.size());
  // An empty slot still gets an entry: `activate` uses an index into this list as a slot number.
  for (const auto& host : hosts_)
    list.push_back(host ? host->status(loop) : HostStatus{});
  return list;
}

void LoopHandler::activate(wsys::EventLoop& loop) {
  std::vector<HostStatus> list = statuses(loop);
  bool showing = false;
  for (const HostStatus& s : list)
    showing = showing || (s.visible && s.shown_restored);
  bool handled = false;
  for (auto& host : hosts_) {
    // Every host is called, even after one has handled the activation, and all get the same
    // `showing` from before the first call.
    if (host && host->activate(loop, showing)) handled = true;
  }
  if (!handled && !loop.exiting()) {
    // Syncing may change what the hosts show or end the loop, so the exit state and the statuses
    // are both asked for again afterwards.
    for (auto& host : hosts_) {
      if (host) host->sync_if_dirty(loop);
    }
    if (!loop.exiting()) {
      list = statuses(loop);
      if (const auto target = pick_reopen_target(list)) {
        if (WindowHost* chosen = host(*target)) chosen->reopen_window(loop);
      }
    }
  }
  reap_closed_hosts(loop);
}

const std::vector<wsys::Monitor>& MonitorList::list() const {
  // The loop is asked once and the answer kept. The returned reference points into this object,
  // which `open_windows` creates only for the builder's call, so a builder must copy what it wants
  // to keep.
  if (!listed_) listed_ = loop_->monitors();
  return *listed_;
}

void LoopHandler::resumed(wsys::EventLoop& loop) {
  const InHandler scope;
  // The builder exists only until the first resume; later resumes keep the hosts they find.
  if (pending_builder_) open_windows(loop);
  // Captures a copy of the proxy and not the handler, so calling the waker touches none of the
  // loop's state.
  install_launch_waker([sender = sender_] {
    return post(sender, HostEvent{HostEventKind::Activate, 0, {}});
  });
  incoming_close_unclaimed();
  reap_closed_hosts(loop);
}

void LoopHandler::open_windows(wsys::EventLoop& loop) {
  WindowBuilder builder = std::move(*pending_builder_);
  pending_builder_.reset();
  trace_mark("loop.resumed");
  std::vector<std::unique_ptr<WindowDecl>> declared = builder(MonitorList(loop));
  // Frees whatever the builder captured before any host is built.
  builder = nullptr;
  std::vector<std::unique_ptr<WindowDecl>> declarations;
  flatten(declared, declarations);
  check_keys(declarations);
  // Without a window named in the options the first declaration is the addressed one.
  const std::string addressed =
      options_.window.value_or(declarations.empty() ? "" : declarations.front()->key());
  std::vector<std::unique_ptr<WindowHost>> built;
  std::vector<std::unique_ptr<WindowHost>> extra;
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    WindowBuildContext context{sender_, shared_cell_, &extra,
                               i,       false,        declarations[i]->key() == addressed};
    built.push_back(
        declarations[i]->build_host(declarations[i]->resolve_options(options_), context));
  }
  for (auto& host : built)
    host->resume(loop);
  // The order must match the slots handed out above. Extra hosts follow: after two declared
  // windows in slots 0 and 1, the first extra host lands in slot 2. During the resumes above
  // `hosts_` is still empty, so a lookup by slot finds nothing.
  hosts_ = std::move(built);
  for (auto& host : extra) {
    host->resume(loop);
    hosts_.push_back(std::move(host));
  }
  SessionEndHook::with([&](std::function<bool(std::uint8_t)>& hook) {
    // The hook only posts, and the quit itself runs in `user_event`. The code must be the numeric
    // value of a `QuitCause`.
    hook = [sender = sender_](std::uint8_t code) {
      return post(sender, HostEvent{HostEventKind::Quit, 0, static_cast<QuitCause>(code)});
    };
  });
}

void LoopHandler::about_to_wait(wsys::EventLoop& loop) {
  const InHandler scope;
  // Marked once: the trace keeps the first mark of a name.
  if (first_frame_presented.load() != 0) trace_mark("input.ready");
  bool poll = false;
  for (auto& host : hosts_) {
    if (host && host->about_to_wait(loop)) poll = true;
  }
  answer_pending_launches(loop);
  const Instant now = loop.now();
  for (auto& host : hosts_) {
    if (host) host->frame_tick(loop, now);
  }
  // Asked after the frame ticks, which may move a host's next wake. The earliest one wins: hosts
  // due at 40 and 25 and one with no wake give 25.
  std::optional<Instant> deadline;
  for (auto& host : hosts_) {
    if (!host) continue;
    const auto at = host->next_wake(loop);
    if (at && (!deadline || *at < *deadline)) deadline = at;
  }
  // One host that wants polling overrides every deadline; with neither, the loop sleeps until an
  // event comes.
  if (poll) {
    loop.set_control_flow(wsys::ControlFlowPoll{});
  } else if (deadline) {
    loop.set_control_flow(wsys::ControlFlowWaitUntil{*deadline});
  } else {
    loop.set_control_flow(wsys::ControlFlowWait{});
  }
}

// A launch handed over while no window showed waits for one; once a
// window is shown and visible it has been answered, and is not started
// again at the quit.
void LoopHandler::answer_pending_launches(wsys::EventLoop& loop) {
  // Tested first, so that statuses are gathered only while a launch is waiting.
  if (loop.exiting() || !launches_pending()) return;
  for (const HostStatus& status : statuses(loop)) {
    if (status.visible && status.shown_restored) {
      clear_pending_launches();
      return;
    }
  }
}

// An open window without the keep-alive property does not count: closing the last one that has it
// ends the loop even while others are open.
bool LoopHandler::keeps_alive() const {
  for (const auto& host : hosts_) {
    if (host && !host->is_closed() && host->keep_alive_when_closed()) return true;
  }
  return false;
}

void LoopHandler::reap_closed_hosts(wsys::EventLoop& loop) {
  const InHandler scope;
  // Before the first resume there are no hosts yet, and nothing to quit.
  if (pending_builder_) return;
  // Taken before any slot is emptied. While the loop lives on, closed hosts are dropped; when it
  // is ending they stay, so that the quit hooks and `on_exit` still reach them.
  const bool alive = keeps_alive();
  for (auto& host : hosts_) {
    if (!host || !host->is_closed()) continue;
    host->dismiss_popups();
    // The slot stays empty; later events for it are dropped.
    if (alive) host.reset();
  }
  if (loop.exiting()) {
    for (auto& host : hosts_) {
      if (host) host->dismiss_popups();
    }
  }
  if (alive) return;
  // Skipped when the loop is already exiting, so that a reap during the exit does not start the
  // quit again.
  if (!loop.exiting()) {
    quit_hosts(loop, QuitEvent{.kind = QuitEventKind::Quit}, true);
    for (auto& host : hosts_) {
      if (host) host->on_exit(loop);
    }
  }
  loop.exit();
}

void LoopHandler::quit_hosts(wsys::EventLoop& loop, QuitEvent event, bool hide_first) {
  const InHandler scope;
  // Comes before the hooks, so a slow hook does not keep windows on screen.
  if (hide_first) {
    for (auto& host : hosts_) {
      if (host) host->hide(loop);
    }
    trace_mark("quit.hidden");
  }
  // The sequence keeps its state outside this class and picks the steps due for this event. One
  // quit can come through here more than once, for example from `user_event` and then from
  // `exiting`, so progress is reported back after the hooks and after the exit.
  for (const QuitStep step : quit_sequence_advance(event)) {
    switch (step) {
      case QuitStep::RunQuitHooks:
        for (auto& host : hosts_) {
          if (host) host->run_quit_hook(loop);
        }
        trace_mark("quit.hooks");
        (void)quit_sequence_advance(QuitEvent{.kind = QuitEventKind::HooksDone});
        break;
      case QuitStep::ExitLoop:
        // The hosts hear `on_exit` before the loop is told to end, and not again if it is already
        // exiting.
        if (!loop.exiting()) {
          for (auto& host : hosts_) {
            if (host) host->on_exit(loop);
          }
          loop.exit();
        }
        (void)quit_sequence_advance(QuitEvent{.kind = QuitEventKind::ExitRequested});
        break;
      case QuitStep::Relaunch:
        break;
    }
  }
}

void LoopHandler::window_destroyed(wsys::EventLoop& loop) {
  // During an exit a destroyed window is no surprise and starts no further quit.
  if (loop.exiting()) return;
  std::fputs("tarn: another program destroyed the window; quitting\n", stderr);
  quit_hosts(loop, QuitEvent{.kind = QuitEventKind::Quit, .exit = true}, true);
  reap_closed_hosts(loop);
}

void LoopHandler::exiting(wsys::EventLoop& loop, const wsys::loop_event::Exiting& event) {
  const InHandler scope;
  trace_mark("loop.exiting");
  if (event.window_system_lost) {
    std::fprintf(stderr, "tarn: %s; quitting\n", event.window_system_lost->c_str());
    // Set before the hooks and `last_step_`, since the process may end in the latter.
    set_quit_status(kWindowSystemLostStatus);
  }
  // The loop can end without a quit event, as when the window system is lost, so the hosts are
  // taken through the quit here too.
  quit_hosts(loop, QuitEvent{.kind = QuitEventKind::Quit}, true);
  if (!loop.exiting()) {
    for (auto& host : hosts_) {
      if (host) host->on_exit(loop);
    }
  }
  for (auto& host : hosts_) {
    if (host) host->dismiss_popups();
  }
  // Must stay last: it may not return, and nothing after it would then run.
  if (last_step_) last_step_();
}

base::Result<void> run_event_loop_on(wsys::EventLoop& loop, WindowBuilder builder,
                                     DevOptions options, std::function<void()> last_step) {
  trace_mark("loop.built");
  start_display_vendor_thread();
  loop.set_control_flow(wsys::ControlFlowWait{});
  // Shared ownership lets the hook hold the waker beyond this call.
  auto waker = std::make_shared<LoopWaker>(loop.proxy());
  PopupMenuHook::with([&](std::shared_ptr<LoopWaker>& hook) { hook = waker; });
  LoopHandler handler(std::move(options), loop.proxy(), std::move(builder), std::move(last_step));
  incoming_start(os::process_arguments());
  trace_mark("loop.run");
  // The result is kept while the cleanup below runs, so a failed run is cleaned up as well.
  auto ran = loop.run(handler);
  // Windows closed in the loop have sent their rollups by now.
  if (tracing_on()) flush_interaction_traces(std::chrono::seconds(1));
  shutdown_clipboard_worker();
  remove_readiness_file();
  // The loop's caller goes on with the hosts dropped in place: the quit is
  // over, and no relaunch starts from a process that keeps running.
  (void)quit_sequence_advance(QuitEvent{.kind = QuitEventKind::Ended});
  return ran;
}

base::Result<void> run_event_loop(WindowBuilder builder, DevOptions options,
                                  std::function<void()> last_step) {
  env::wait_for_relauncher();
  // SDL starts on a thread of its own while this one lays out the first
  // frame, and sets the process's locale meanwhile.
  textlayout::settle_default_locales();
  auto loop = wsys::make_sdl_loop();
  if (!loop) return base::err("event loop: " + loop.error());
  // `loop` owns the event loop and stays in this frame, so the reference is valid for the whole
  // run.
  return run_event_loop_on(**loop, std::move(builder), std::move(options), std::move(last_step));
}

}  // namespace tarn
