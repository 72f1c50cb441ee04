/*
 * Checks what binding callables on an element leaves behind: the handler slots, the role byte, the
 * dismiss mode and the semantics record. Most tests build an El through chained calls, read the
 * slots straight out of its records, and where behaviour matters call a slot by hand with a
 * StatesView over a HandlerApp, so no window or runtime takes part. HandlerApp records what the
 * callables did, and Tracker shows when a captured callable has been released.
 */
#include <gtest/gtest.h>

#include "tarn/el/el.h"
#include "tarn/el/record_equality.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/roles.h"

namespace tarn {
namespace {

struct HandlerApp {
  int presses = 0;
  std::vector<std::int32_t> steps;
  std::vector<float> scratch_seen;
};

// Counts how many handler copies are alive, to see releases.
struct Tracker {
  explicit Tracker(int* live) : live(live) { ++*live; }
  // Declaring this copy constructor keeps the compiler from adding a move constructor, so a moved
  // Tracker is counted here too. Each destructor call is then matched by one increment, and live
  // falls to 0 only when no callable is left.
  Tracker(const Tracker& o) : live(o.live) { ++*live; }
  ~Tracker() { --*live; }
  int* live;
};

// The element must already have handlers with a bound on_press, since both are dereferenced here
// unchecked. The HandlerCx lives for this one call.
void press(const El& e, HandlerApp& app) {
  HandlerCx cx;
  (**(*e.handlers)->on_press)(StatesView::of(app), cx);
}

TEST(Bindings, PressCreatesHandlersAndMakesAButton) {
  El e = El{}.on_press([](HandlerApp& a, HandlerCx&) { ++a.presses; });
  // An assertion rather than an expectation, because the lines below dereference the handlers.
  ASSERT_TRUE(e.handlers);
  EXPECT_EQ(e.role_byte, kRoleButton);
  const Handlers& h = **e.handlers;
  EXPECT_FALSE(h.on_double_press || h.dismiss || h.on_drag || h.on_layout_tx);
  EXPECT_EQ(h.dismiss_mode, DismissMode::Empty);
  HandlerApp app;
  press(e, app);
  EXPECT_EQ(app.presses, 1);
}

// A group role gives way to the role the binding implies, button for a press and slider for a
// step, even when it was set by name. Link, text and slider stay as they were: a link with a step
// is still a link.
TEST(Bindings, PressAndStepKeepAnExplicitRole) {
  struct Case {
    const char* role;
    bool step;
    std::uint8_t want;
  };
  auto noop = [](HandlerApp&) {};
  for (Case c : {Case{"group", false, kRoleButton}, Case{"link", false, kRoleLink},
                 Case{"text", false, kRoleText}, Case{"slider", false, kRoleSlider},
                 Case{"group", true, kRoleSlider}, Case{"link", true, kRoleLink}}) {
    El e = El{}.role(c.role);
    // The binding calls consume the element, so it is moved in and the result assigned back.
    e = c.step ? std::move(e).on_step([](HandlerApp&, std::int32_t) {})
               : std::move(e).on_press(noop);
    EXPECT_EQ(e.role_byte, c.want) << c.role;
  }
}

TEST(Bindings, RebindingReleasesTheEarlierCallable) {
  int live = 0;
  El e = El{}.on_press([t = Tracker(&live)](HandlerApp&) { (void)t; });
  EXPECT_EQ(live, 1);
  // This copy keeps the first callable alive through the rebinding below. The count is therefore 1
  // after it, and drops to 0 only once the copy is replaced.
  El copy = e;
  e = std::move(e).on_press([](HandlerApp& a) { a.presses += 10; });
  // The copy still holds the first callable; the rebound element does not.
  EXPECT_EQ(live, 1);
  copy = El{};
  EXPECT_EQ(live, 0);
  HandlerApp app;
  press(e, app);
  EXPECT_EQ(app.presses, 10);
}

// The slots few elements bind sit in a record of their own, which copies
// of an element share until one of them writes.
TEST(Bindings, ACursorOnACopyLeavesTheOriginalAndTellsTheRecordsApart) {
  const El plain = El{}.on_press([](HandlerApp&) {});
  // El(plain) makes a temporary copy for cursor() to consume, so plain itself can stay const and
  // is compared again below.
  const El pointer = El(plain).cursor(CursorKind::Pointer);
  const El pointer_again = El(plain).cursor(CursorKind::Pointer);
  const El text = El(pointer).cursor(CursorKind::Text);
  const auto kind = [](const El& e) {
    // The cursor slot is an optional variant. An unset one is reported as nullopt, while std::get
    // would throw if it held anything but a CursorKind.
    const std::optional<CursorRequest>& cursor = (*e.handlers)->rare_slots().cursor;
    return cursor ? std::optional(std::get<CursorKind>(*cursor)) : std::nullopt;
  };
  EXPECT_EQ(kind(plain), std::nullopt);
  EXPECT_EQ(kind(pointer), CursorKind::Pointer);
  EXPECT_EQ(kind(text), CursorKind::Text);
  struct Case {
    const El* a;
    const El* b;
    bool equal;
  };
  for (const Case& c : {Case{&plain, &plain, true}, Case{&plain, &pointer, false},
                        Case{&pointer, &pointer_again, true}, Case{&pointer, &text, false}}) {
    // Matching by content has to see through separate bindings: pointer and pointer_again each got
    // their cursor in a call of their own and still compare equal, while a missing or different
    // cursor makes the records differ.
    EXPECT_EQ(handler_records_equal(c.a->handlers.get(), c.b->handlers.get(), RecordMatch::Content),
              c.equal);
  }
}

TEST(Bindings, BindingACopyLeavesTheOriginalSlots) {
  El original = El{}.on_press([](HandlerApp&) {});
  El copy = original;
  // The copy must get its own slots before this write lands. It carries the earlier on_press
  // along, while the original still has no dismiss callable and an Empty mode.
  copy = std::move(copy).on_dismiss(DismissMode::EscapeOrPressOutside, [](HandlerApp&) {});
  EXPECT_FALSE((*original.handlers)->dismiss);
  EXPECT_EQ((*original.handlers)->dismiss_mode, DismissMode::Empty);
  EXPECT_EQ((*copy.handlers)->dismiss_mode, DismissMode::EscapeOrPressOutside);
  EXPECT_TRUE((*copy.handlers)->on_press);
}

// Unlike a press or a step, a dismiss binding leaves the group role in place and creates no
// semantics record.
TEST(Bindings, DismissLeavesRoleAndFocus) {
  El e = El{}.on_dismiss(DismissMode::EscapeOrPressOutside, [](HandlerApp&) {});
  EXPECT_EQ(e.role_byte, kRoleGroup);
  EXPECT_FALSE(e.semantics);
}

TEST(Dismissal, ModesDecideWhatCloses) {
  struct Case {
    bool bound;
    DismissMode mode;
    bool escape;
    bool press_outside;
  };
  const Case cases[] = {
      {true, DismissMode::EscapeOrPressOutside, true, true},
      {true, DismissMode::EscapeOnly, true, false},
      {false, DismissMode::Empty, false, false},
  };
  for (const Case& c : cases) {
    El e;
    if (c.bound) e = std::move(e).on_dismiss(c.mode, [](HandlerApp&) {});
    // An element with nothing bound has no handlers to dereference, so empty_handlers() stands in,
    // and it must answer false for both triggers.
    const Handlers& h = e.handlers ? **e.handlers : empty_handlers();
    EXPECT_EQ(dismisses(h, DismissTrigger::Escape), c.escape);
    EXPECT_EQ(dismisses(h, DismissTrigger::PressOutside), c.press_outside);
  }
}

TEST(Bindings, StepMakesFocusableAndKeepsNotFocusable) {
  El e = El{}.focusable(false).on_step([](HandlerApp& a, std::int32_t n) { a.steps.push_back(n); });
  // A step callable is kept in the behaviour part of the semantics, not among the handlers where a
  // press goes.
  const Behaviour& b = **(*e.semantics)->behaviour;
  // The two flags are separate. Binding a step sets focusable, and the earlier focusable(false)
  // stays recorded in not_focusable, so both read 1.
  EXPECT_EQ(b.focusable, 1);
  EXPECT_EQ(b.not_focusable, 1);
  HandlerApp app;
  (**b.on_step)(StatesView::of(app), -2);
  EXPECT_EQ(app.steps, (std::vector<std::int32_t>{-2}));

  El plain = El{}.on_step([](HandlerApp&, std::int32_t) {});
  EXPECT_EQ(plain.role_byte, kRoleSlider);
  EXPECT_EQ((*(*plain.semantics)->behaviour)->focusable, 1);
}

TEST(Bindings, DragScratchCarriesAcrossSteps) {
  El e = El{}.on_drag([](HandlerApp& a, DragRecord& d, HandlerCx&) {
    a.scratch_seen.push_back(d.scratch);
    if (d.phase == DragRecord::kStart) d.scratch = 7.5f;
  });
  EXPECT_EQ(e.role_byte, kRoleGroup);
  const Handlers& h = **e.handlers;
  EXPECT_FALSE(h.on_press);
  HandlerApp app;
  HandlerCx cx;
  // A default record is in the start phase with scratch 0, so the first call sees 0 and stores
  // 7.5. The move reuses the same record and sees 7.5.
  DragRecord drag;
  (**h.on_drag)(StatesView::of(app), drag, cx);
  drag.phase = DragRecord::kMove;
  (**h.on_drag)(StatesView::of(app), drag, cx);
  // A fresh record stands for a second drag. Scratch lives in the record and not in the handler,
  // so the value seen is 0 again.
  DragRecord next;
  (**h.on_drag)(StatesView::of(app), next, cx);
  EXPECT_EQ(app.scratch_seen, (std::vector<float>{0.0f, 7.5f, 0.0f}));
}

TEST(Bindings, FieldCallablesNeedATextInput) {
  int live = 0;
  El plain = El{}.on_field_change([t = Tracker(&live)](HandlerApp&) { (void)t; });
  EXPECT_FALSE(plain.semantics);
  // With no edit field to hold it, the callable is dropped during the binding call: the count is
  // back at 0 while the element is still alive, and no semantics record was made for it.
  EXPECT_EQ(live, 0);

  // A label does not make an element a text input, so the submit callable is released here as
  // well.
  El labelled = El{}.label("x").on_submit([t = Tracker(&live)](HandlerApp&) { (void)t; });
  EXPECT_EQ(live, 0);

  El field;
  // The edit field has to exist before the two bindings below, or they would be dropped as above.
  field.semantics_mut().edit_field.emplace();
  field = std::move(field)
              .on_submit([](HandlerApp& a) { ++a.presses; })
              .on_field_change([](HandlerApp&) {});
  const EditField& f = *(*field.semantics)->edit_field;
  ASSERT_TRUE(f.on_submit);
  EXPECT_TRUE(f.on_change);
  EXPECT_FALSE(f.buffer);
  HandlerApp app;
  (**f.on_submit)(StatesView::of(app));
  EXPECT_EQ(app.presses, 1);
}

TEST(Bindings, LayoutAndScrollMetricsSlots) {
  Rect seen;
  El e = El{}.on_layout_tx([](HandlerApp& a, const Rect& r, HandlerCx&) {
               a.presses = static_cast<int>(r.width);
             })
             .on_scroll_metrics([&seen](const ScrollMetrics&) { seen.x = 1; });
  // Only the layout callable is invoked below. For scroll metrics the test checks just that the
  // slot is bound, so seen is never written.
  const Handlers& h = **e.handlers;
  ASSERT_TRUE(h.on_layout_tx && h.on_scroll_metrics);
  HandlerApp app;
  HandlerCx cx;
  (**h.on_layout_tx)(StatesView::of(app), Rect{0, 0, 42, 1}, cx);
  EXPECT_EQ(app.presses, 42);
}

}  // namespace
}  // namespace tarn
