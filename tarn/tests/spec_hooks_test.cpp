#include "tarn/app/spec_hooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host_event.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;

struct Hooked {
  std::vector<int> commands;
  int trims = 0;
};

// A described application's window on the headless back end, its hooks
// chosen by the test.
struct HookedWindow {
  explicit HookedWindow(SpecHooks<Hooked>::Callbacks callbacks) {
    callbacks.view = [](Hooked&, ViewCx&) { return El{}; };
    auto made = std::make_unique<SpecHooks<Hooked>>(
        app_runtime_new(Hooked{}, 0, 200, 100, 1.0f, true, TextContext::empty()), callbacks,
        requests);
    hooks = made.get();
    WindowSpec spec;
    spec.title = "hooked";
    spec.size = {200.0f, 100.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
  }
  [[nodiscard]] Hooked& state() const { return hooks->state(); }

  std::shared_ptr<AppRequests> requests = std::make_shared<AppRequests>();
  wsys::HeadlessLoop loop;
  SpecHooks<Hooked>* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

// An activation of the running program reaches the application's command
// hook through a queued request that the window's sync runs; its answer
// is the activation's. Without a hook nothing is queued and the answer is
// no.
TEST(SpecHooks, AnActivationIsAnsweredByTheCommandHookInTheSync) {
  SpecHooks<Hooked>::Callbacks with_hook;
  with_hook.on_command = [](Hooked& state, std::uint8_t number, HandlerCx&) {
    state.commands.push_back(number);
    return number == 1;
  };
  HookedWindow hooked(with_hook);
  EXPECT_TRUE(hooked.host->activate(hooked.loop, true));
  EXPECT_FALSE(hooked.host->activate(hooked.loop, false));
  EXPECT_EQ(hooked.state().commands, (std::vector<int>{1, 0}));
  EXPECT_FALSE(hooked.requests->has_requests());

  HookedWindow plain(SpecHooks<Hooked>::Callbacks{});
  EXPECT_EQ(plain.hooks->command(1), nullptr);
  EXPECT_FALSE(plain.requests->has_requests());
  EXPECT_FALSE(plain.host->activate(plain.loop, true));
}

// Hiding a window that drew gives its memory back; the application's
// trim hook runs once for it, and a second hide with nothing drawn in
// between trims nothing.
TEST(SpecHooks, TheTrimHookRunsWhenAHiddenWindowGivesItsMemoryBack) {
  SpecHooks<Hooked>::Callbacks callbacks;
  callbacks.on_idle_trim = [](Hooked& state, HandlerCx&) {
    ++state.trims;
    return false;
  };
  HookedWindow w(callbacks);
  ASSERT_TRUE(w.host->window_id());
  w.host->window_event(w.loop, *w.host->window_id(), we::RedrawRequested{});
  const auto visibility = [&w](WindowRequest request) {
    w.host->user_event(
        w.loop, HostEvent{HostEventKind::Visibility, 0, VisibilityPayload{request, std::nullopt}});
  };
  visibility(WindowRequest::Hide);
  EXPECT_EQ(w.state().trims, 1);
  visibility(WindowRequest::Hide);
  EXPECT_EQ(w.state().trims, 1);
}

}  // namespace
}  // namespace tarn
