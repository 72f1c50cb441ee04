#pragma once

// Global shortcuts for an application: declarations registered with the
// platform's engine when the window is set up, and presses delivered as
// application requests on the main thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tarn/runtime/window_link/app_requests.h"
#include "tarn/shortcuts/shortcut_core.h"

namespace tarn {

using ShortcutHandler = std::shared_ptr<const std::function<void(StatesView, HandlerCx&)>>;

struct ShortcutDeclaration {
  std::expected<Shortcut, ShortcutError> shortcut;
  ShortcutHandler handler;
};

using ShortcutJob = std::move_only_function<void(ShortcutCore&)>;
using ShortcutWake = std::shared_ptr<const std::function<void()>>;

// The mailbox through which any thread hands a job to the core and wakes
// the loop.
class ShortcutLink {
 public:
  struct Mailbox {
    bool open = false;
    std::vector<ShortcutJob> jobs;
    std::thread::id owner;
    ShortcutWake waker;
    std::uint64_t drainer = 0;
  };
  struct Attach {
    std::thread::id owner;
    ShortcutWake waker;
    std::uint64_t drainer = 0;
  };
  struct Query {
    std::thread::id thread;
  };
  struct Submit {
    ShortcutJob job;
  };
  struct Drain {
    std::uint64_t id = 0;
  };
  struct Close {};
  using Operation = std::variant<Attach, Query, Submit, Drain, Close>;

  struct Nothing {};
  struct Wake {
    ShortcutWake waker;
  };
  struct Closed {};
  struct Owner {
    ShortcutWake waker;
  };
  struct Elsewhere {};
  struct Jobs {
    std::vector<ShortcutJob> jobs;
  };
  struct Undelivered {
    std::vector<ShortcutJob> jobs;
  };
  using Answer = std::variant<Nothing, Wake, Closed, Owner, Elsewhere, Jobs, Undelivered>;

  // One operation on the mailbox, made under its lock.
  static Answer step(Mailbox& mailbox, Operation operation);

  FaultLock<Mailbox> mailbox{"shortcut link"};
  const std::uint64_t key = next_key();
  std::atomic<std::uint64_t> generation{0};
  std::atomic<std::uint64_t> current{0};

 private:
  static std::uint64_t next_key();
};

// An application's shortcut records, made with its requests record.
struct ShortcutShared {
  std::shared_ptr<ShortcutLink> link = std::make_shared<ShortcutLink>();
  FaultLock<std::unordered_map<ShortcutId, std::pair<RegistrationStamp, ShortcutHandler>>> handlers{
      "shortcut handlers"};
  FaultLock<std::vector<ShortcutDeclaration>> declarations{"shortcut declarations"};
};

void drop_stale_handlers(ShortcutShared& shared, std::uint64_t generation);
// "tarn: " and the error's text on the standard error stream.
void report_shortcut_error(const ShortcutError& error);

// The id of the service whose window's hooks run requests on this thread
// now; none outside them.
[[nodiscard]] std::optional<std::uint64_t> shortcut_marker();
class ShortcutMarkerScope {
 public:
  explicit ShortcutMarkerScope(std::optional<std::uint64_t> service);
  ~ShortcutMarkerScope();
  ShortcutMarkerScope(const ShortcutMarkerScope&) = delete;
  ShortcutMarkerScope& operator=(const ShortcutMarkerScope&) = delete;

 private:
  std::optional<std::uint64_t> outer_;
};

// What an engine's press becomes: a queued press and a request that
// delivers it.
struct ShortcutDispatch : std::enable_shared_from_this<ShortcutDispatch> {
  std::weak_ptr<AppRequests> app;
  std::weak_ptr<ShortcutShared> shared;
  std::function<void()> wake;
  std::weak_ptr<const bool> token;
  std::uint64_t service = 0;
  FaultLock<std::deque<ShortcutId>> presses{"shortcut presses"};

  void activate(ShortcutId id, std::optional<std::string> text);
  bool deliver_one(StatesView state, HandlerCx& cx);

 private:
  void push_request(AppRequests& requests);
  void discard_one();
};

class ShortcutService {
 public:
  using MakeActivation = std::function<ShortcutActivation(
      std::uint64_t id, std::function<void()> wake, std::weak_ptr<const bool> token)>;

  // Created, not yet attached: its core sits in this thread's registry.
  struct Unattached {
    std::shared_ptr<ShortcutLink> link;
    std::function<void()> wake;
    std::weak_ptr<FaultLock<ShortcutWake>> waker_slot;
    std::shared_ptr<const bool> token;
    std::uint64_t id = 0;
  };

  [[nodiscard]] static Unattached create(const ShortcutShared& shared, ShortcutWake waker,
                                         ShortcutEngineFactory factory,
                                         const MakeActivation& make_activation);
  [[nodiscard]] static ShortcutService attach(Unattached unattached,
                                              std::move_only_function<void(std::uint64_t)> detach);
  // Any thread; another than the owner waits for the owner's next poll.
  [[nodiscard]] static ShortcutResult register_shortcut(const ShortcutLink& link, ShortcutId id,
                                                        Shortcut shortcut,
                                                        const RegistrationStamp& stamp);

  ShortcutService(ShortcutService&& other) noexcept = default;
  ShortcutService& operator=(ShortcutService&&) = delete;
  ShortcutService(const ShortcutService&) = delete;
  ShortcutService& operator=(const ShortcutService&) = delete;
  ~ShortcutService();

  // Main thread, first in every sync: runs the jobs other threads left.
  void poll();
  [[nodiscard]] std::uint64_t id() const { return id_; }

 private:
  ShortcutService() = default;

  std::shared_ptr<ShortcutLink> link_;
  std::shared_ptr<const bool> token_;
  std::weak_ptr<FaultLock<ShortcutWake>> waker_slot_;
  std::uint64_t id_ = 0;
  std::optional<std::move_only_function<void(std::uint64_t)>> detach_;
};

// The set-up's step: attaches the service and registers every
// declaration, reporting each one that fails.
[[nodiscard]] ShortcutService start_global_shortcuts(const std::shared_ptr<AppRequests>& requests,
                                                     const std::shared_ptr<ShortcutShared>& shared,
                                                     ShortcutWake waker,
                                                     ShortcutEngineFactory factory);

}  // namespace tarn
