/*
 * Checks how a handler written for one state type finds that state in a StatesView of one or two
 * states, and what happens when it is not there. A wrapped callable is called with the view first
 * and the slot's arguments after it. When the state is missing, typed_handler ends the process,
 * while typed_handler_or_skip returns without running the callable. AppState and Playground have
 * the same shape but are told apart by type alone.
 */
#include "tarn/states/states.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

struct AppState {
  std::string last;
};
struct Playground {
  std::string last;
};
struct Other {};

TEST(StateTypeId, DistinctPerType) {
  EXPECT_EQ(state_type_id<AppState>(), state_type_id<AppState>());
  EXPECT_NE(state_type_id<AppState>(), state_type_id<Playground>());
  EXPECT_NE(state_type_id<int>(), state_type_id<unsigned>());
}

TEST(TypedHandler, FindsTheStateInEitherSlot) {
  auto on_app =
      typed_handler<void(int)>([](AppState& s, int n) { s.last = "app " + std::to_string(n); });
  auto on_playground =
      typed_handler<void(int)>([](Playground& p, int n) { p.last = "pg " + std::to_string(n); });

  AppState app;
  Playground pg;
  on_app(StatesView::of(app), 1);
  EXPECT_EQ(app.last, "app 1");

  // The view refers to the caller's objects: what the handlers write through it is read back from
  // app and pg.
  StatesView both = StatesView::of(app, pg);
  on_playground(both, 2);
  EXPECT_EQ(pg.last, "pg 2");
  on_app(both, 3);
  EXPECT_EQ(app.last, "app 3");

  // Both slots of the handler's type: the primary wins.
  AppState second;
  on_app(StatesView::of(app, second), 4);
  EXPECT_EQ(app.last, "app 4");
  EXPECT_EQ(second.last, "");
}

TEST(TypedHandler, PassesArgumentsAndResultsUnchanged) {
  auto step = typed_handler<int(std::int32_t)>([](AppState&, std::int32_t n) { return n; });
  AppState app;
  EXPECT_EQ(step(StatesView::of(app), -2), -2);
  // A callable that ignores the slot's arguments takes the state alone.
  auto ignoring = typed_handler<void(int)>([](AppState& s) { s.last = "ran"; });
  ignoring(StatesView::of(app), 9);
  EXPECT_EQ(app.last, "ran");
}

void mark_from_function(AppState& s, int n) {
  s.last = "function " + std::to_string(n);
}

TEST(TypedHandler, AcceptsPlainFunctions) {
  auto h = typed_handler<void(int)>(&mark_from_function);
  AppState app;
  h(StatesView::of(app), 7);
  EXPECT_EQ(app.last, "function 7");
}

TEST(TypedHandler, CallsTwiceWithTheSameCaptures) {
  int calls = 0;
  // base keeps its 10 between calls and calls is counted through a reference, so the second run
  // writes 10 + 2 = 12.
  auto counted = typed_handler<void()>([&calls, base = 10](AppState& s) {
    ++calls;
    s.last = std::to_string(base + calls);
  });
  AppState app;
  counted(StatesView::of(app));
  counted(StatesView::of(app));
  EXPECT_EQ(app.last, "12");
}

TEST(TypedHandlerDeathTest, WrongStateTypeStops) {
  auto on_app = typed_handler<void()>([](AppState&) {});
  Other other;
  EXPECT_DEATH(on_app(StatesView::of(other)),
               "handler registered for a different state type than the app's");
  Playground pg;
  EXPECT_DEATH(on_app(StatesView::of(other, pg)), "different state type");
}

TEST(TypedHandler, OrSkipDoesNotRunWithoutItsState) {
  auto done =
      typed_handler_or_skip<void(int)>([](AppState& s, int n) { s.last = std::to_string(n); });
  Other other;
  // Nothing is read back here; the check is that the call returns, where typed_handler would end
  // the process.
  done(StatesView::of(other), 5);
  AppState app;
  done(StatesView::of(other, app), 6);
  EXPECT_EQ(app.last, "6");
}

}  // namespace
}  // namespace tarn
