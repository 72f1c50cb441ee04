/*
 * Checks which differences between a recorded element and a later one make memo_reuse_compare
 * return false. memo_pair builds an element once, keeps one copy as the snapshot in a MemoRecord
 * and hands back another that shares its side records. The table test then alters the handed-back
 * element and compares it in strict mode, so each row pins one rule about values, record identity
 * or contents that rule out reuse. The last test covers what the strict argument adds, namely the
 * element's children and its memo slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tarn/el/el.h"
#include "tarn/runtime/commit/memo_reuse.h"

namespace tarn {
namespace {

// NaN compares unequal to itself, so a float compared by value fails even when nobody changed it.
// The NaN rows use this to tell a value comparison from a shortcut on a shared record: NaN in the
// element's own radius gives false, while NaN inside a decor that both sides share gives true.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using PressFn = SharedStateFn<void(HandlerCx&)>;

// Every call makes a separate closure, although the code is identical. Rows that expect handlers
// to match must therefore reuse one PressFn, and the row that calls this again expects false.
PressFn press_fn() {
  return PressFn::make([](const StatesView&, HandlerCx&) {});
}

// A recorded element and the element a later frame built from the same
// memo, sharing the recorded side records.
struct MemoPair {
  base::Rc<MemoRecord> record;
  El element;
};

// The build step runs once, so the element and the snapshot start with the same side records, not
// equal copies. The copy has to be taken before the snapshot is moved into the record. The memo
// slot is set on the element afterwards, which leaves the snapshot without one and avoids a record
// that refers to itself.
MemoPair memo_pair(const std::function<void(El&)>& build) {
  El snapshot;
  build(snapshot);
  El element = snapshot;
  const base::Rc<MemoRecord> record =
      base::Rc<MemoRecord>::make(MemoRecord{std::move(snapshot), 7, 11, 1});
  element.memo = record;
  return {record, std::move(element)};
}

// As a build step this leaves a default element; as a change step it leaves the element exactly as
// recorded.
void plain(El&) {}

// Returns a new record on each call, so two styles of equal strength still differ by pointer.
base::Rc<HoverStyle> hover(float strength) {
  HoverStyle style;
  style.hover_strength = strength;
  return base::Rc<HoverStyle>::make(std::move(style));
}

TEST(MemoReuseCompare, ElementChanges) {
  const PressFn shared_press = press_fn();
  // Captures shared_press by reference, so that closure must outlive the table below.
  const auto with_press = [&](El& e) { e.handlers_mut().on_press = shared_press; };
  struct Case {
    const char* name;
    std::function<void(El&)> build;   // both the snapshot and the element
    std::function<void(El&)> change;  // the element only
    bool equal;
  };
  // Flag bits 0, 4, 8 and 10 may differ, while 1 and 15 may not: flipping 1u << 4 still matches,
  // flipping 1u << 1 does not. A missing decor, visual or semantics record counts as equal to a
  // default one. Text goes by identity, so a rebuilt record holding the same "a" fails. Rows that
  // write through a _mut accessor after building the same record need it to detach the element's
  // copy, since a write to the shared record would change the snapshot too.
  const Case cases[] = {
      {"unchanged", plain, plain, true},
      {"flag bit 0", plain, [](El& e) { e.flags ^= 1u << 0; }, true},
      {"flag bit 4", plain, [](El& e) { e.flags ^= 1u << 4; }, true},
      {"flag bit 8", plain, [](El& e) { e.flags ^= 1u << 8; }, true},
      {"flag bit 10", plain, [](El& e) { e.flags ^= 1u << 10; }, true},
      {"flag bit 1", plain, [](El& e) { e.flags ^= 1u << 1; }, false},
      {"flag bit 15", plain, [](El& e) { e.flags ^= 1u << 15; }, false},
      {"role byte", plain, [](El& e) { e.role_byte = 3; }, false},
      {"opacity", plain, [](El& e) { e.aux_factor = 0.5f; }, false},
      {"radius", plain, [](El& e) { e.corner_radius = 4.0f; }, false},
      {"NaN radius", [](El& e) { e.corner_radius = kNaN; }, plain, false},
      {"NaN opacity", [](El& e) { e.aux_factor = kNaN; }, plain, false},
      {"NaN colour", [](El& e) { e.decor_mut().fill_color.r = kNaN; },
       [](El& e) { e.decor = base::Rc<Decor>::make(**e.decor); }, false},
      {"NaN colour in the recorded decor", [](El& e) { e.decor_mut().fill_color.r = kNaN; }, plain,
       true},
      {"default decor against none", plain, [](El& e) { e.decor_mut(); }, true},
      {"decor colour", plain, [](El& e) { e.decor_mut().fill_color = kWhite; }, false},
      {"decor copied equal", [](El& e) { e.decor_mut().border_width = 1.0f; },
       [](El& e) { e.decor = base::Rc<Decor>::make(**e.decor); }, true},
      {"default visual against none", plain, [](El& e) { e.visual_mut(); }, true},
      {"hover tracking", plain, [](El& e) { e.visual_mut().hover_tracking = 1; }, false},
      {"hover style", plain,
       [](El& e) { e.visual_mut().hover_style = base::Rc<HoverStyle>::make(); }, false},
      {"hover style copied equal", [](El& e) { e.visual_mut().hover_style = hover(0.5f); },
       [](El& e) {
         ElVisual& v = e.visual_mut();
         // Both the visual record and its hover style now have new pointers, so a match requires
         // comparing the style's contents.
         v.hover_style = base::Rc<HoverStyle>::make(**v.hover_style);
       },
       true},
      {"hover strength", [](El& e) { e.visual_mut().hover_style = base::Rc<HoverStyle>::make(); },
       [](El& e) { e.visual_mut().hover_style = hover(1.0f); }, false},
      {"text record rebuilt with the same text", [](El& e) { e.text_mut().text = "a"; },
       [](El& e) { e.text = base::Rc<TextSpec>::make(**e.text); }, false},
      {"handler record remade around the same closure", with_press,
       [&](El& e) {
         // The handler record is new but holds the same closure, so the record's pointer alone
         // must not decide the result.
         e.handlers = base::Rc<Handlers>::make();
         e.handlers_mut().on_press = shared_press;
       },
       true},
      {"handler around another closure of identical code", with_press,
       [](El& e) { e.handlers_mut().on_press = press_fn(); }, false},
      {"press value", with_press, [](El& e) { e.handlers_mut().press_value = 0.5f; }, false},
      {"press on down", with_press, [](El& e) { e.handlers_mut().press_on_down = 1; }, false},
      {"drag-out threshold", with_press, [](El& e) { e.handlers_mut().drag_out_threshold = 12.0f; },
       false},
      {"handler record with a dismiss, remade",
       [&](El& e) {
         // Once a dismiss handler is present, an equal copy of the record is refused; the next row
         // shows that sharing the record itself still matches.
         e.handlers_mut().dismiss = shared_press;
         e.handlers_mut().dismiss_mode = DismissMode::EscapeOnly;
       },
       [](El& e) { e.handlers = base::Rc<Handlers>::make(**e.handlers); }, false},
      {"handler record with a dismiss, shared",
       [&](El& e) {
         e.handlers_mut().dismiss = shared_press;
         e.handlers_mut().dismiss_mode = DismissMode::EscapeOnly;
       },
       plain, true},
      {"default semantics against none", plain, [](El& e) { e.semantics_mut(); }, true},
      {"label", plain, [](El& e) { e.semantics_mut().label = "x"; }, false},
      {"scroll setting", plain, [](El& e) { e.semantics_mut().scroll = ScrollSetting::Scrolls; },
       false},
      {"reveal margin", plain, [](El& e) { e.semantics_mut().reveal_margin = 8.0f; }, false},
      {"scroll axes", plain, [](El& e) { e.semantics_mut().scroll_axes = ScrollAxes::Both; },
       false},
      {"anchoring", plain, [](El& e) { e.semantics_mut().anchoring = 1; }, false},
      {"state track added", plain,
       [](El& e) { e.semantics_mut().state_tracks.push_back(StateTrack{}); }, false},
      {"state track key", [](El& e) { e.semantics_mut().state_tracks.push_back(StateTrack{}); },
       [](El& e) { e.semantics_mut().state_tracks[0].key = 2; }, false},
      {"loop added", plain, [](El& e) { e.semantics_mut().loop = LoopSpec{}; }, false},
      {"loop period", [](El& e) { e.semantics_mut().loop = LoopSpec{}; },
       [](El& e) { e.semantics_mut().loop->period = 2.0; }, false},
      {"loop copied equal",
       [](El& e) {
         // Non-default loop values make sure the copied record is matched by its contents, not by
         // both sides being at their defaults.
         e.semantics_mut().loop = LoopSpec{Spin{}, 2.0, 0.5};
       },
       [](El& e) { e.semantics = base::Rc<Semantics>::make(**e.semantics); }, true},
      {"semantics copied equal", [](El& e) { e.semantics_mut().label = "x"; },
       [](El& e) { e.semantics = base::Rc<Semantics>::make(**e.semantics); }, true},
      {"behaviours made apart with equal flags",
       [](El& e) { e.semantics_mut().behaviour_mut().focusable = 1; },
       [](El& e) {
         Semantics& s = e.semantics_mut();
         // Equal flags are not enough here: the behaviour record is matched by identity, unlike
         // the hover style above.
         s.behaviour = base::Rc<Behaviour>::make(**s.behaviour);
       },
       false},
      {"edit field", [](El& e) { e.semantics_mut().edit_field.emplace(); }, plain, false},
      {"channel entry",
       [](El& e) {
         // A live binding, like the edit field in the row before, gives false even though the
         // element is unchanged and still shares the semantics record. These checks cannot be
         // skipped when the pointers are equal.
         e.semantics_mut().live_bindings.push_back(
             LiveBinding{LiveRect::make(0, 0, 1, 1), std::nullopt, std::nullopt, 0, std::nullopt,
                         std::nullopt, nullptr});
       },
       plain, false},
  };
  for (const Case& c : cases) {
    MemoPair pair = memo_pair(c.build);
    // Applied after the snapshot is stored, so the difference lands on the element alone.
    c.change(pair.element);
    EXPECT_EQ(memo_reuse_compare(pair.element, *pair.record, true), c.equal) << c.name;
  }
}

// Strict mode wants an element without children whose memo slot holds the very record being
// compared. Each variant below starts from a copy of the matching element, so it breaks one
// condition at a time.
TEST(MemoReuseCompare, StrictModeAsksForTheElementsOwnSlot) {
  MemoPair pair = memo_pair(plain);
  EXPECT_TRUE(memo_reuse_compare(pair.element, *pair.record, true));

  El with_children = pair.element;
  with_children.children_list.emplace_back();
  EXPECT_FALSE(memo_reuse_compare(with_children, *pair.record, true));
  // The same element passes without strict mode, which shows that the children alone caused the
  // refusal.
  EXPECT_TRUE(memo_reuse_compare(with_children, *pair.record, false));

  El other_memo = pair.element;
  // The slot is filled, but with a different record from the one passed in, so having some memo is
  // not sufficient.
  other_memo.memo = base::Rc<MemoRecord>::make(MemoRecord{El{}, 8, 11, 1});
  EXPECT_FALSE(memo_reuse_compare(other_memo, *pair.record, true));

  El no_slot = pair.element;
  no_slot.memo.reset();
  EXPECT_FALSE(memo_reuse_compare(no_slot, *pair.record, true));
  EXPECT_TRUE(memo_reuse_compare(no_slot, *pair.record, false));
}

}  // namespace
}  // namespace tarn
