/*
 * Checks the reference-counted records that hang off an element, in their copying and their
 * comparing. The make_mut functions give a writer a record no one else holds, copying it first if
 * it is shared, while records nested by Rc stay shared. The equality functions compare by value,
 * so a NaN makes a record differ even from its twin.
 */
#include "tarn/el/side_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tarn/el/el.h"

namespace tarn {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SideRecordCopy, AWriteThroughASharedRecordCopiesItAndLeavesTheOtherHolderAlone) {
  El snapshot = El{}.label("before");
  // A reference straight into the snapshot's record. Once the element is copied, a write through
  // it would reach both holders, so the seeding is done first.
  Semantics& seed = snapshot.semantics_mut();
  seed.behaviour_mut().focusable = 1;
  seed.edit_field.emplace().placeholder = "name";
  // Copying an element only adds a holder to its record.
  El element = snapshot;
  ASSERT_TRUE(base::Rc<Semantics>::ptr_eq(*element.semantics, *snapshot.semantics));

  // Two holders exist, so the element gets its own copy here and the snapshot's count drops back
  // to 1.
  Semantics& written = semantics_make_mut(*element.semantics);
  written.label = "after";
  written.edit_field->placeholder = "other";

  EXPECT_EQ((*snapshot.semantics)->label, "before");
  EXPECT_EQ((*snapshot.semantics)->edit_field->placeholder, "name");
  EXPECT_EQ((*snapshot.semantics).strong_count(), 1u);
  // The nested shared record is not copied, only held once more.
  EXPECT_TRUE(base::Rc<Behaviour>::ptr_eq(*written.behaviour, *(*snapshot.semantics)->behaviour));
  // One holder is the snapshot's record, the other its copy.
  EXPECT_EQ(written.behaviour->strong_count(), 2u);
}

TEST(SideRecordCopy, ASoleHolderWritesInPlaceAndAWeakHolderLosesTheValue) {
  base::Rc<TextSpec> sole = base::Rc<TextSpec>::make();
  const TextSpec* before = sole.get();
  text_spec_make_mut(sole).text = "a";
  EXPECT_EQ(sole.get(), before);

  base::Weak<TextSpec> observer = sole.downgrade();
  // There is still one strong holder, but the weak one is enough to force a new record; the
  // observer is cut off instead of seeing the write.
  text_spec_make_mut(sole).text = "b";
  EXPECT_NE(sole.get(), before);
  EXPECT_FALSE(observer.upgrade().has_value());
  EXPECT_EQ(sole->text, "b");
}

TEST(SideRecordCopy, ANewSharedTextSpecHoldsItsOwnCopy) {
  TextSpec spec;
  spec.text = "label";
  spec.extras = base::Rc<TextExtras>::make();
  // The copy is taken at this call, so the later change to `spec.text` does not reach it, while
  // `extras` is one record held by both.
  const base::Rc<TextSpec> shared = text_spec_new_shared(spec);
  spec.text = "changed";
  EXPECT_EQ(shared->text, "label");
  EXPECT_EQ(shared.strong_count(), 1u);
  EXPECT_EQ(shared.weak_count(), 0u);
  EXPECT_TRUE(base::Rc<TextExtras>::ptr_eq(*shared->extras, *spec.extras));
}

TEST(SideRecordEquality, ValueRecords) {
  const auto value = [](double v) {
    A11yValue a;
    a.numeric = A11yValue::kValueAndRange;
    a.value = v;
    a.max = 1.0;
    return a;
  };
  struct Case {
    const char* name;
    std::optional<A11yValue> a, b;
    bool equal;
  };
  A11yValue texted = value(0.5);
  texted.value_text = "50 %";
  // Same numbers as value(0.5): only the kind differs, and that alone must make the records
  // unequal.
  A11yValue range_only = value(0.5);
  range_only.numeric = A11yValue::kRangeOnly;
  const Case cases[] = {
      {"both absent", std::nullopt, std::nullopt, true},
      {"absent against default", std::nullopt, A11yValue{}, false},
      {"equal values", value(0.5), value(0.5), true},
      {"other value", value(0.5), value(0.25), false},
      {"NaN against a number", value(kNaN), value(0.5), false},
      {"both NaN", value(kNaN), value(kNaN), false},
      {"value text", value(0.5), texted, false},
      {"numeric kind", value(0.5), range_only, false},
  };
  for (const Case& c : cases) {
    // Compared in both orders, so that an absent or NaN side counts the same left or right.
    EXPECT_EQ(value_record_eq(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(value_record_eq(c.b, c.a), c.equal) << c.name;
  }
}

TEST(SideRecordEquality, ScrollAndRevealGeometry) {
  struct Case {
    const char* name;
    // Applied to two fresh records: one is compared with the defaults, which gives `equal`, and
    // the two with each other.
    std::function<void(Semantics&)> change;
    bool equal;
  };
  const Case cases[] = {
      {"defaults (the margin not given)", [](Semantics&) {}, true},
      {"scroll setting", [](Semantics& s) { s.scroll = ScrollSetting::FollowsEnd; }, false},
      {"reveal margin given", [](Semantics& s) { s.reveal_margin = 0.0f; }, false},
      {"sticky", [](Semantics& s) { s.sticky = StickySpec{}; }, false},
      {"fade under sticky", [](Semantics& s) { s.edge_fades.fade_under_sticky = true; }, false},
      {"hidden from reveals", [](Semantics& s) { s.hidden_from_reveals = true; }, false},
      {"fade length", [](Semantics& s) { s.edge_fades.length = 12.0f; }, false},
      {"fade curve point", [](Semantics& s) { s.edge_fades.leading.curve[1][0] = 0.5f; }, false},
      {"NaN fade ramp",
       [](Semantics& s) { s.edge_fades.trailing.ramp = std::numeric_limits<float>::quiet_NaN(); },
       false},
  };
  for (const Case& c : cases) {
    Semantics a, b;
    c.change(a);
    c.change(b);
    const bool same_change = semantic_box_eq(a, b);
    EXPECT_EQ(semantic_box_eq(a, Semantics{}), c.equal) << c.name;
    // A record equals its twin unless a NaN is compared.
    EXPECT_EQ(same_change, std::string_view(c.name) != "NaN fade ramp") << c.name;
  }
}

}  // namespace
}  // namespace tarn
