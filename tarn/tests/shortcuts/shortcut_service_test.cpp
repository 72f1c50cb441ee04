/*
 * Checks shortcut registration at two levels: a core driven directly with register inputs, and a
 * whole service started for an App fixture and its declarations. A scripted engine takes the
 * platform's place and writes to an EngineLog, which the test keeps so that it can look after the
 * engine is gone. A press starts at the logged activation callback, becomes a request in the App's
 * queue and reaches its handler when App::run works that queue under the service's id. Cores
 * publish into one process-wide table, so an id or chord still held by one core affects the
 * others.
 */
#include "tarn/shortcuts/shortcut_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/host/request_runs.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Dereferences the parse result unchecked, so the text must be a valid shortcut; texts meant to
// fail go through App::declare, which keeps the failed result.
Shortcut chord(std::string_view text) {
  return *parse_shortcut_text(text);
}

// What the scripted engine was asked and what it answers.
struct EngineLog {
  int made = 0;
  int released = 0;
  // Holds accepted ids only, in the order asked, and keeps them after an unregister: it is a
  // history, not the current set.
  std::vector<ShortcutId> registered;
  // Refuses the registrations with these indexes (0 is the first asked).
  std::vector<int> refuse;
  // The callback handed to the newest engine; calling it plays a press of a registered id.
  ShortcutActivation activation;
};

class ScriptedEngine final : public ShortcutEngine {
 public:
  explicit ScriptedEngine(EngineLog& log) : log_(log) {}
  // The count is written during destruction, so the log must be declared before whatever owns the
  // engine.
  ~ScriptedEngine() override { ++log_.released; }
  ShortcutResult register_shortcut(ShortcutId id, Shortcut) override {
    // Refused requests count too, and each new engine starts again at 0, so the indexes in
    // `refuse` apply per engine.
    const int index = asked_++;
    if (std::ranges::find(log_.refuse, index) != log_.refuse.end())
      return std::unexpected(ShortcutError{ShortcutError::Kind::AlreadyRegistered, {}});
    log_.registered.push_back(id);
    return {};
  }
  ShortcutResult unregister_shortcut(ShortcutId) override { return {}; }

 private:
  EngineLog& log_;
  int asked_ = 0;
};

// The factory holds the log by reference and must not outlive it. Making a second engine with the
// same log replaces the first one's activation.
ShortcutEngineFactory scripted(EngineLog& log) {
  return [&log](ShortcutActivation activation)
             -> std::expected<std::unique_ptr<ShortcutEngine>, ShortcutError> {
    ++log.made;
    log.activation = std::move(activation);
    return std::make_unique<ScriptedEngine>(log);
  };
}

// Counts matches instead of stopping at the first, so an id published twice would show as 2.
std::size_t published(ShortcutId id) {
  std::size_t n = 0;
  for (const auto& e : global_shortcut_table().entries())
    n += e.id == id ? 1 : 0;
  return n;
}

// Whether the chord is taken is looked up in the process-wide table just before the input is
// driven; that is how a core learns of chords another core holds.
ShortcutResult drive_register(ShortcutCore& core, ShortcutId id, Shortcut s) {
  const bool taken = global_shortcut_table().taken(s);
  return core.drive(shortcut_input::Register{id, s, taken});
}

// Ids far from validate_global_shortcut's, which other tests take.
constexpr ShortcutId kBase = 0x70000000;

TEST(ShortcutCore, TheFirstRegistrationMakesTheEngineAndLaterOnesReuseIt) {
  EngineLog log;
  {
    ShortcutCore core(nullptr, scripted(log));
    ASSERT_TRUE(drive_register(core, kBase + 1, chord("ctrl+alt+f1")));
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(published(kBase + 1), 1u);
    ASSERT_TRUE(drive_register(core, kBase + 2, chord("ctrl+alt+f2")));
    EXPECT_EQ(log.made, 1) << "no second engine";
    // A new id with a chord already held: the clash is between chords, not ids.
    const ShortcutResult again = drive_register(core, kBase + 3, chord("ctrl+alt+f2"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, ShortcutError::Kind::AlreadyRegistered);
    EXPECT_EQ(log.registered, (std::vector<ShortcutId>{kBase + 1, kBase + 2}))
        << "the engine was not asked for a chord the core holds";

    // Another core of the process holds ctrl+alt+f1: refused, no engine made.
    EngineLog other_log;
    // `core` is still alive here, so its entry for ctrl+alt+f1 is still in the table.
    ShortcutCore other(nullptr, scripted(other_log));
    const ShortcutResult taken = drive_register(other, kBase + 4, chord("ctrl+alt+f1"));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, ShortcutError::Kind::AlreadyRegistered);
    EXPECT_EQ(other_log.made, 0);
    EXPECT_FALSE(other.machine.connected());
  }
  EXPECT_EQ(log.released, 1) << "shutdown releases the engine";
  EXPECT_EQ(published(kBase + 1) + published(kBase + 2), 0u) << "and withdraws its entries";
}

TEST(ShortcutCore, AnEngineRefusingItsOnlyRegistrationIsReleasedAndALaterRefusalKeepsIt) {
  EngineLog log;
  log.refuse = {0};
  ShortcutCore core(nullptr, scripted(log));
  const ShortcutResult refused = drive_register(core, kBase + 10, chord("ctrl+alt+f3"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(shortcut_error_text(refused.error()), "shortcut is already registered");
  // The engine was made for this registration alone; with nothing registered on it, it is given up
  // again.
  EXPECT_EQ(log.released, 1);
  EXPECT_FALSE(core.machine.connected());
  EXPECT_EQ(published(kBase + 10), 0u);

  // The next registration makes a new engine; its second refusal keeps it.
  log.refuse = {1};
  // The new engine counts from 0: this request has index 0 and passes, the next has index 1 and is
  // refused.
  ASSERT_TRUE(drive_register(core, kBase + 11, chord("ctrl+alt+f4")));
  EXPECT_EQ(log.made, 2);
  EXPECT_FALSE(drive_register(core, kBase + 12, chord("ctrl+alt+f5")));
  EXPECT_TRUE(core.machine.connected());
  // Still the 1 from the first engine. The second holds one good registration, so the refusal
  // leaves it running.
  EXPECT_EQ(log.released, 1);
  ASSERT_NE(core.machine.registrations(), nullptr);
  EXPECT_EQ(core.machine.registrations()->size(), 1u);
}

// An application's window: its requests, its shortcut records and the
// hooks that run the requests.
struct Presses {
  std::vector<std::string> ran;
};

// The waker captures `this`, so an App has to stay where it was built and outlive the calls to its
// waker.
struct App {
  Presses presses;
  Runtime runtime{64, 40, 1.0f, 1, TextContext::empty()};
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(presses);
  std::shared_ptr<AppRequests> requests = std::make_shared<AppRequests>();
  std::shared_ptr<ShortcutShared> shared = std::make_shared<ShortcutShared>();
  // Atomic because a registration from a worker thread can wake the app while the test thread
  // reads the count.
  std::atomic<int> wakes{0};
  ShortcutWake waker = std::make_shared<const std::function<void()>>([this] { ++wakes; });

  // Stores the parse result even when it is an error, so bad text is reported when the service
  // starts, not here. Declare before starting the service.
  void declare(std::string_view text, std::string name) {
    auto handler = std::make_shared<const std::function<void(StatesView, HandlerCx&)>>(
        [name = std::move(name)](StatesView state, HandlerCx&) {
          state.get<Presses>().ran.push_back(name);
        });
    shared->declarations.with([&](std::vector<ShortcutDeclaration>& list) {
      list.push_back({parse_shortcut_text(text), std::move(handler)});
    });
  }
  // The hooks' request run, as the window host makes it for `service`.
  void run(std::optional<std::uint64_t> service) {
    // The marker has to stay in scope while the requests run: it tells a press which service's
    // window is running it.
    const ShortcutMarkerScope marker(service);
    (void)run_requests(*requests, runtime, hooks, hooks.state_handle());
  }
  [[nodiscard]] std::size_t handlers() {
    return shared->handlers.with([](const auto& table) { return table.size(); });
  }
};

TEST(ShortcutService, AnApplicationDeclaringNothingMakesNoEngine) {
  App app;
  EngineLog log;
  {
    // The block ends the service before the checks, so they cover its shutdown as well as its
    // start and polls.
    ShortcutService service =
        start_global_shortcuts(app.requests, app.shared, app.waker, scripted(log));
    service.poll();
    service.poll();
  }
  EXPECT_EQ(log.made, 0);
  EXPECT_FALSE(app.requests->has_requests());
}

TEST(ShortcutService, EachDeclarationThatFailsIsReportedAndTheOthersRegister) {
  App app;
  app.declare("ctrl+", "bad");
  app.declare("a", "bare");
  app.declare("shift+a", "shifted");
  // A function key is accepted without a modifier, unlike the letters above.
  app.declare("f5", "function");
  app.declare("ctrl+alt+k", "first");
  app.declare("ctrl+alt+k", "second");
  EngineLog log;
  ::testing::internal::CaptureStderr();
  std::optional<ShortcutService> service =
      start_global_shortcuts(app.requests, app.shared, app.waker, scripted(log));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // The whole output is compared, so the two successful declarations must print nothing, and the
  // errors must come in declaration order.
  EXPECT_EQ(errors,
            "tarn: invalid accelerator: ctrl+\n"
            "tarn: invalid accelerator: a needs Ctrl, Alt or Super\n"
            "tarn: invalid accelerator: shift+a needs Ctrl, Alt or Super\n"
            "tarn: shortcut is already registered\n");
  EXPECT_EQ(log.made, 1);
  // The scripted engine refuses nothing here, so a count of 2 also shows that the second
  // ctrl+alt+k never reached it.
  EXPECT_EQ(log.registered.size(), 2u) << "f5 and the first ctrl+alt+k";
  EXPECT_EQ(app.handlers(), 2u) << "only the registered ones keep a handler";
  service.reset();
  EXPECT_EQ(log.released, 1);
  EXPECT_EQ(app.handlers(), 0u) << "the detach drops the handlers";
}

TEST(ShortcutService, PressesReachTheirHandlerOnePerRequestOnlyInTheirOwnWindowsRun) {
  App app;
  app.declare("ctrl+alt+r", "r");
  EngineLog log;
  ShortcutService service =
      start_global_shortcuts(app.requests, app.shared, app.waker, scripted(log));
  ASSERT_EQ(log.registered.size(), 1u);
  // The service picks the id itself, so the test takes it from the engine's log.
  const ShortcutId id = log.registered.front();
  // Starting may already have woken the app, so the presses are counted from here.
  const int woken = app.wakes.load();
  (*log.activation)(id, std::nullopt);
  (*log.activation)(id, std::nullopt);
  EXPECT_EQ(app.wakes.load(), woken + 2);
  app.run(service.id());
  EXPECT_EQ(app.presses.ran, (std::vector<std::string>{"r", "r"}));

  // Drained by another window's hooks, the press waits for its own.
  (*log.activation)(id, std::nullopt);
  // An id that is not this service's: the handler must not run, and the press must not be lost.
  app.run(service.id() + 1000);
  EXPECT_EQ(app.presses.ran.size(), 2u);
  EXPECT_TRUE(app.requests->has_requests()) << "posted again";
  app.run(service.id());
  EXPECT_EQ(app.presses.ran.size(), 3u);
}

TEST(ShortcutService, AWorkersRegistrationWaitsForThePollOrHearsTheAppEnded) {
  App app;
  EngineLog log;
  std::optional<ShortcutService> service =
      start_global_shortcuts(app.requests, app.shared, app.waker, scripted(log));
  // Shared with the worker's job, which writes the attachment number into it.
  auto stamp = std::make_shared<std::atomic<std::uint64_t>>(0);
  // The async policy forces a real thread; a deferred call would report `deferred` instead of
  // timing out below.
  std::future<ShortcutResult> worker = std::async(std::launch::async, [&] {
    return ShortcutService::register_shortcut(*app.shared->link, kBase + 20, chord("ctrl+alt+f6"),
                                              stamp);
  });
  EXPECT_EQ(worker.wait_for(100ms), std::future_status::timeout) << "waits for the main thread";
  // The main thread polls until the worker's job came and ran.
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (worker.wait_for(1ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < until)
    service->poll();
  // Checked before get(), which would otherwise block for as long as the worker waits.
  ASSERT_EQ(worker.wait_for(0s), std::future_status::ready);
  EXPECT_TRUE(worker.get());
  EXPECT_EQ(stamp->load(), 1u) << "stamped with the first attachment";

  std::future<ShortcutResult> late = std::async(std::launch::async, [&] {
    return ShortcutService::register_shortcut(*app.shared->link, kBase + 21, chord("ctrl+alt+f7"),
                                              stamp);
  });
  // Nothing polls in this loop. It ends once the wake count reaches 2 or the worker already has
  // its answer, so the reset normally meets a job still waiting.
  while (late.wait_for(1ms) != std::future_status::ready && app.wakes.load() < 2)
    std::this_thread::yield();
  service.reset();
  ASSERT_EQ(late.wait_for(20s), std::future_status::ready);
  const ShortcutResult ended = late.get();
  ASSERT_FALSE(ended);
  EXPECT_EQ(shortcut_error_text(ended.error()), "the shortcut's app is not running");
  // Called on the test's own thread, where nobody is left to poll: it has to fail at once instead
  // of waiting.
  const ShortcutResult after = ShortcutService::register_shortcut(*app.shared->link, kBase + 22,
                                                                  chord("ctrl+alt+f8"), stamp);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().kind, ShortcutError::Kind::AppNotRunning);
}

}  // namespace
}  // namespace tarn
