/*
 * Ties a window's shortcut core to the thread that owns it, lets other threads register through a
 * mailbox, and turns engine presses into application requests. create puts the core in the current
 * thread's registry, and attach, which has to run on that same thread, opens the mailbox. A
 * registration from the owner runs at once; one from elsewhere blocks until the owner's poll runs
 * it or the job is dropped. A press is queued with a matching request, and the handler runs when
 * that request is delivered under its own service's marker.
 */
#include "tarn/shortcuts/shortcut_service.h"

#include <cstdio>
#include <future>

#include "base/fatal.h"

// GCC 12 follows the moves of a variant or optional holding an error
// record and calls its members maybe uninitialised, though each has its
// initialiser.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace tarn {

namespace {

struct CoreCell {
  CoreCell(ShortcutActivation activation, ShortcutEngineFactory factory)
      : core(std::move(activation), std::move(factory)) {}
  ShortcutCore core;
  bool in_use = false;
};

// The service id tells whose core this is. A later service on the same link replaces the entry, so
// poll and the destructor compare ids before they touch it.
struct RegistryEntry {
  std::uint64_t service = 0;
  std::shared_ptr<CoreCell> cell;
};

// Each thread's cores, by the key of their application's link.
std::unordered_map<std::uint64_t, RegistryEntry>& core_registry() {
  thread_local std::unordered_map<std::uint64_t, RegistryEntry> registry;
  return registry;
}

// Compared with the dispatch's service in deliver_one; an empty marker equals no id.
thread_local std::optional<std::uint64_t> marker;

std::atomic<std::uint64_t> service_counter{0};

void run_job(CoreCell& cell, ShortcutJob& job) {
  // A job that registers another shortcut from the owner thread comes back here with the same
  // cell, and ends in this fatal error.
  if (cell.in_use) base::fatal("a shortcut job ran while its core was in use");
  cell.in_use = true;
  job(cell.core);
  cell.in_use = false;
}

ShortcutError not_running() {
  return ShortcutError{ShortcutError::Kind::AppNotRunning, {}};
}

}  // namespace

std::uint64_t ShortcutLink::next_key() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1);
}

// Only changes the mailbox and reports what is left to do. Wakers are called, and drained or
// undelivered jobs run or destroyed, by the caller after the lock is released.
ShortcutLink::Answer ShortcutLink::step(Mailbox& box, Operation operation) {
  if (auto* attach = std::get_if<Attach>(&operation)) {
    // Read before open is set below. If an open mailbox holds two jobs when a new service
    // attaches, both stay and the answer is Wake, so that the new owner drains them.
    const bool waiting = box.open && !box.jobs.empty();
    if (!box.open) box.jobs.clear();
    box.open = true;
    box.owner = attach->owner;
    box.waker = std::move(attach->waker);
    box.drainer = attach->drainer;
    if (waiting) return Wake{box.waker};
    return Nothing{};
  }
  if (auto* query = std::get_if<Query>(&operation)) {
    if (!box.open) return Closed{};
    if (query->thread == box.owner) return Owner{box.waker};
    return Elsewhere{};
  }
  if (auto* submit = std::get_if<Submit>(&operation)) {
    // A closed mailbox drops the job unrun: its waiter hears so.
    if (!box.open) return Nothing{};
    box.jobs.push_back(std::move(submit->job));
    return Wake{box.waker};
  }
  if (auto* drain = std::get_if<Drain>(&operation)) {
    // Only the service attached last may drain; one it has replaced gets nothing.
    if (!box.open || drain->id != box.drainer || box.jobs.empty()) return Nothing{};
    return Jobs{std::exchange(box.jobs, {})};
  }
  if (!box.open) return Nothing{};
  box.open = false;
  box.waker.reset();
  return Undelivered{std::exchange(box.jobs, {})};
}

// Erases the handlers stamped up to and including this generation: with 2, stamps 1 and 2 go and 3
// stays. Entries with a null stamp are kept.
void drop_stale_handlers(ShortcutShared& shared, std::uint64_t generation) {
  shared.handlers.with([generation](auto& table) {
    std::erase_if(table, [generation](const auto& entry) {
      const RegistrationStamp& stamp = entry.second.first;
      return stamp && stamp->load() <= generation;
    });
  });
}

void report_shortcut_error(const ShortcutError& error) {
  std::fprintf(stderr, "tarn: %s\n", shortcut_error_text(error).c_str());
}

std::optional<std::uint64_t> shortcut_marker() {
  return marker;
}

ShortcutMarkerScope::ShortcutMarkerScope(std::optional<std::uint64_t> service)
    : outer_(std::exchange(marker, service)) {}

ShortcutMarkerScope::~ShortcutMarkerScope() {
  marker = outer_;
}

void ShortcutDispatch::push_request(AppRequests& requests) {
  // The request holds the dispatch alive until it runs, which requires that a shared_ptr owns the
  // dispatch.
  requests.push([self = shared_from_this()](StatesView state, HandlerCx& cx) {
    return self->deliver_one(state, cx);
  });
}

// Each request stands for one queued press. A request that gives up takes its press along, or a
// later request would deliver the old press in place of its own.
void ShortcutDispatch::discard_one() {
  presses.with([](std::deque<ShortcutId>& queue) {
    if (!queue.empty()) queue.pop_front();
  });
}

void ShortcutDispatch::activate(ShortcutId id, std::optional<std::string>) {
  // This system's engines pass no activation text.
  if (token.expired()) return;
  const std::shared_ptr<AppRequests> requests = app.lock();
  if (!requests) return;
  // The press goes in before its request, so the request finds it. Presses 7 and 9 make two
  // requests, which deliver 7 first and then 9.
  presses.with([id](std::deque<ShortcutId>& queue) { queue.push_back(id); });
  push_request(*requests);
  wake();
}

bool ShortcutDispatch::deliver_one(StatesView state, HandlerCx& cx) {
  const std::shared_ptr<ShortcutShared> records = shared.lock();
  // The application is gone or a newer service has taken over the link, so the press is dropped.
  if (!records || records->link->current.load() != service) {
    discard_one();
    return false;
  }
  if (marker != service) {
    // Another window's hooks drain the requests now: this one waits for
    // its own.
    const std::shared_ptr<AppRequests> requests = app.lock();
    // Requeued only while the service lives; otherwise no window would ever match and the request
    // would circle for good.
    if (!token.expired() && requests) {
      push_request(*requests);
      wake();
    } else {
      discard_one();
    }
    return false;
  }
  const std::optional<ShortcutId> press =
      presses.with([](std::deque<ShortcutId>& queue) -> std::optional<ShortcutId> {
        if (queue.empty()) return std::nullopt;
        const ShortcutId id = queue.front();
        queue.pop_front();
        return id;
      });
  if (!press) return false;
  // The handler is copied out and called after the lock is released, so it may itself reach the
  // handler table.
  const ShortcutHandler handler = records->handlers.with([&](auto& table) -> ShortcutHandler {
    const auto found = table.find(*press);
    return found == table.end() ? nullptr : found->second.second;
  });
  if (!handler) return false;
  (*handler)(state, cx);
  return true;
}

ShortcutService::Unattached ShortcutService::create(const ShortcutShared& shared,
                                                    ShortcutWake waker,
                                                    ShortcutEngineFactory factory,
                                                    const MakeActivation& make_activation) {
  // The wake callable shares this slot and the service keeps only a weak reference. Emptying the
  // slot therefore silences every copy of the callable, including the one an engine's activation
  // may hold.
  auto slot = std::make_shared<FaultLock<ShortcutWake>>("shortcut waker", std::move(waker));
  std::function<void()> wake = [slot] {
    const ShortcutWake now = slot->with([](const ShortcutWake& w) { return w; });
    if (now) (*now)();
  };
  // The value is never read; the token's lifetime is the signal. The activation gets it weakly, so
  // it expires with the service.
  auto token = std::make_shared<const bool>(true);
  const std::uint64_t id = service_counter.fetch_add(1);
  ShortcutActivation activation = make_activation(id, wake, token);
  auto cell = std::make_shared<CoreCell>(std::move(activation), std::move(factory));
  // A core stored before under this key is released: its machine shuts
  // down.
  core_registry().insert_or_assign(shared.link->key, RegistryEntry{id, std::move(cell)});
  return {shared.link, std::move(wake), slot, std::move(token), id};
}

ShortcutService ShortcutService::attach(Unattached u,
                                        std::move_only_function<void(std::uint64_t)> detach) {
  ShortcutLink& link = *u.link;
  auto waker = std::make_shared<const std::function<void()>>(u.wake);
  const ShortcutLink::Answer answer = link.mailbox.with([&](ShortcutLink::Mailbox& box) {
    // Changed under the mailbox lock together with the owner, so a registration, which reads its
    // stamp under the same lock, never pairs an old generation with the new owner.
    link.generation.fetch_add(1);
    link.current.store(u.id);
    return ShortcutLink::step(box, ShortcutLink::Attach{std::this_thread::get_id(), waker, u.id});
  });
  if (const auto* wake = std::get_if<ShortcutLink::Wake>(&answer)) (*wake->waker)();
  ShortcutService service;
  service.link_ = std::move(u.link);
  service.token_ = std::move(u.token);
  service.waker_slot_ = std::move(u.waker_slot);
  service.id_ = u.id;
  service.detach_ = std::move(detach);
  return service;
}

ShortcutResult ShortcutService::register_shortcut(const ShortcutLink& link_record, ShortcutId id,
                                                  Shortcut shortcut,
                                                  const RegistrationStamp& stamp) {
  auto& link = const_cast<ShortcutLink&>(link_record);
  auto answer = std::make_shared<FaultLock<std::optional<ShortcutResult>>>("shortcut answer");
  ShortcutJob job = [answer, id, shortcut](ShortcutCore& core) {
    // Looked up when the job runs, not when it is submitted, so shortcuts published by jobs ahead
    // of it count.
    const bool taken = global_shortcut_table().taken(shortcut);
    ShortcutResult result = core.drive(shortcut_input::Register{id, shortcut, taken});
    answer->with([&](std::optional<ShortcutResult>& cell) { cell = std::move(result); });
  };
  const auto read = [&answer]() -> ShortcutResult {
    std::optional<ShortcutResult> result =
        answer->with([](std::optional<ShortcutResult>& cell) { return std::exchange(cell, {}); });
    // Still empty if the job never ran.
    return result ? std::move(*result) : std::unexpected(not_running());
  };
  const ShortcutLink::Answer query = link.mailbox.with([&](ShortcutLink::Mailbox& box) {
    if (stamp) stamp->store(link.generation.load());
    return ShortcutLink::step(box, ShortcutLink::Query{std::this_thread::get_id()});
  });
  if (std::holds_alternative<ShortcutLink::Closed>(query)) return std::unexpected(not_running());
  if (const auto* owner = std::get_if<ShortcutLink::Owner>(&query)) {
    // The owner runs the job itself: waiting for its own poll would block it for good.
    const auto found = core_registry().find(link.key);
    if (found == core_registry().end()) return std::unexpected(not_running());
    const std::shared_ptr<CoreCell> cell = found->second.cell;
    run_job(*cell, job);
    if (owner->waker) (*owner->waker)();
    return read();
  }
  std::promise<void> done;
  std::future<void> signal = done.get_future();
  // The promise lives in the job. If the job is destroyed unrun, the promise breaks and the wait
  // below ends with future_error. This also covers a mailbox closed between the query and the
  // submit.
  ShortcutJob wrapped = [job = std::move(job), done = std::move(done)](ShortcutCore& core) mutable {
    job(core);
    done.set_value();
  };
  const ShortcutLink::Answer submitted = link.mailbox.with([&](ShortcutLink::Mailbox& box) {
    return ShortcutLink::step(box, ShortcutLink::Submit{std::move(wrapped)});
  });
  if (const auto* wake = std::get_if<ShortcutLink::Wake>(&submitted)) {
    if (wake->waker) (*wake->waker)();
  }
  try {
    signal.get();
  } catch (const std::future_error&) {
    // Dropped unrun: at shutdown, or by a poll that found no core.
    return std::unexpected(not_running());
  }
  return read();
}

void ShortcutService::poll() {
  ShortcutLink::Answer drained = link_->mailbox.with([&](ShortcutLink::Mailbox& box) {
    return ShortcutLink::step(box, ShortcutLink::Drain{id_});
  });
  auto* jobs = std::get_if<ShortcutLink::Jobs>(&drained);
  if (jobs == nullptr) return;
  const auto found = core_registry().find(link_->key);
  // Returning here destroys the drained jobs, which releases their waiters.
  if (found == core_registry().end() || found->second.service != id_) return;
  const std::shared_ptr<CoreCell> cell = found->second.cell;
  for (ShortcutJob& job : jobs->jobs)
    run_job(*cell, job);
}

ShortcutService::~ShortcutService() {
  // A moved-from service has no link and nothing to undo.
  if (!link_) return;
  // From now on the wake callable wakes nothing.
  if (const auto slot = waker_slot_.lock()) slot->with([](ShortcutWake& w) { w.reset(); });
  std::uint64_t generation = 0;
  std::uint64_t current = 0;
  ShortcutLink::Answer closed = link_->mailbox.with([&](ShortcutLink::Mailbox& box) {
    generation = link_->generation.load();
    current = link_->current.load();
    return ShortcutLink::step(box, ShortcutLink::Close{});
  });
  // Jobs left are dropped here, outside the lock: their waiters return.
  closed = ShortcutLink::Nothing{};
  const auto found = core_registry().find(link_->key);
  // Normally releases the core, which shuts its machine down. The registry is per thread, so the
  // service must be destroyed on the thread that created it.
  if (found != core_registry().end() && found->second.service == id_) core_registry().erase(found);
  // When a newer service is current, the generation read above is already the newer one's, and
  // dropping handlers up to it would take that service's handlers too.
  if (current == id_ && detach_) {
    auto detach = std::move(*detach_);
    detach_.reset();
    detach(generation);
  }
}

ShortcutService start_global_shortcuts(const std::shared_ptr<AppRequests>& requests,
                                       const std::shared_ptr<ShortcutShared>& shared,
                                       ShortcutWake waker, ShortcutEngineFactory factory) {
  // Captures by reference, which holds because create calls it before this function returns. The
  // dispatch keeps the records weakly, so an engine does not keep the application alive.
  const ShortcutService::MakeActivation make_activation =
      [&](std::uint64_t id, std::function<void()> wake, std::weak_ptr<const bool> token) {
        auto dispatch = std::make_shared<ShortcutDispatch>();
        dispatch->app = requests;
        dispatch->shared = shared;
        dispatch->wake = std::move(wake);
        dispatch->token = std::move(token);
        dispatch->service = id;
        return std::make_shared<const std::function<void(ShortcutId, std::optional<std::string>)>>(
            [dispatch](ShortcutId press, std::optional<std::string> text) {
              dispatch->activate(press, std::move(text));
            });
      };
  ShortcutService service = ShortcutService::attach(
      ShortcutService::create(*shared, std::move(waker), std::move(factory), make_activation),
      [shared](std::uint64_t generation) { drop_stale_handlers(*shared, generation); });
  // This lock is held through all the registrations. They do not wait for a poll, since attach has
  // just made this thread the owner.
  shared->declarations.with([&](std::vector<ShortcutDeclaration>& list) {
    // Emptied here, so another start does not register the same declarations again.
    std::vector<ShortcutDeclaration> declared = std::exchange(list, {});
    for (ShortcutDeclaration& d : declared) {
      if (!d.shortcut) {
        report_shortcut_error(d.shortcut.error());
        continue;
      }
      auto valid = validate_global_shortcut(*d.shortcut);
      if (!valid) {
        report_shortcut_error(valid.error());
        continue;
      }
      const auto [id, stamp] = *valid;
      // Stored before the engine is asked, so a press that follows at once finds its handler; a
      // failed registration takes it out again.
      shared->handlers.with([&](auto& table) {
        table.insert_or_assign(id, std::make_pair(stamp, std::move(d.handler)));
      });
      const ShortcutResult registered =
          ShortcutService::register_shortcut(*shared->link, id, *d.shortcut, stamp);
      if (!registered) {
        shared->handlers.with([&](auto& table) { table.erase(id); });
        report_shortcut_error(registered.error());
      }
    }
  });
  return service;
}

}  // namespace tarn
