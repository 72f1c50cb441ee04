/*
 * Checks animated SVG icons from markup to pixels: the outcome of parsing SMIL elements, the value
 * an animation has at a given time, and the coverage mask drawn for a frame. The parser tests wrap
 * elements in small shapes and inspect the resulting variant or document. The sampling tests
 * mostly build their animations by hand, so they do not depend on the parser. The frame tests join
 * the stages, parsing markup and then rendering it at chosen times into one mask and scratch
 * object that successive frames share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "tarn-text/icon/anim/doc.h"
#include "tarn-text/icon/anim/frame.h"
#include "tarn-text/icon/anim/sample.h"
#include "tarn-text/icon/attrs.h"
#include "tarn-text/icon/render.h"

namespace tarn::icon {
namespace {

AnimParseOutcome parse(const std::string& text) {
  // With 16 here and 16 by 16 masks in the frame tests, one icon unit covers one pixel, so
  // expected areas can be written in icon units.
  return parse_animated_icon(text, 16);
}

// The reference points into the outcome, so the outcome must outlive it; callers that pass a
// temporary copy the document in the same statement. Any other alternative makes std::get throw.
const AnimatedIconDoc& doc_of(const AnimParseOutcome& o) {
  return std::get<AnimatedIconDoc>(o);
}

// The only animation of a one-circle icon with the given animation element.
IconAnimation circle_animation(const std::string& element) {
  const auto outcome = parse("<circle cx=\"8\" cy=\"8\" r=\"5\">" + element + "</circle>");
  EXPECT_TRUE(std::holds_alternative<AnimatedIconDoc>(outcome)) << element;
  // EXPECT_TRUE records a failure but carries on, so this return keeps doc_of from throwing on an
  // outcome that holds no document.
  if (!std::holds_alternative<AnimatedIconDoc>(outcome)) return {};
  EXPECT_EQ(doc_of(outcome).animations.size(), 1u) << element;
  return doc_of(outcome).animations.at(0);
}

enum class Outcome { Animated, NotAnimated, Invalid };

// Turns the variant into a plain enum so that a table row can name its expected outcome. There is
// no catch-all overload, so a new alternative has to be given its own mapping here.
struct OutcomeOf {
  Outcome operator()(const AnimatedIconDoc&) const { return Outcome::Animated; }
  Outcome operator()(const AnimNotAnimated&) const { return Outcome::NotAnimated; }
  Outcome operator()(const AnimInvalid&) const { return Outcome::Invalid; }
};

// True for both NotAnimated and Invalid; tests that need to tell the two apart visit the outcome
// instead.
bool rejected(const std::string& element) {
  const auto outcome = parse("<circle cx=\"8\" cy=\"8\" r=\"5\">" + element + "</circle>");
  return !std::holds_alternative<AnimatedIconDoc>(outcome);
}

TEST(AnimatedIconParser, Outcomes) {
  // This animation is valid by itself, so in the rows that use it the surrounding markup decides
  // the outcome. Placed before any shape it leaves the icon NotAnimated, while broken tags, a
  // missing path outline or an odd number of polygon coordinates make the whole icon Invalid.
  const std::string anim = "<animate attributeName=\"r\" values=\"4;8\" dur=\"1s\"/>";
  const struct {
    std::string text;
    Outcome outcome;
  } cases[] = {
      {"<circle r=\"4\">" + anim + "</circle>", Outcome::Animated},
      {"<!-- <animate --><circle r=\"4\"/>", Outcome::NotAnimated},
      {anim + "<circle r=\"4\"/>", Outcome::NotAnimated},
      {"<g><rect width=\"4\" height=\"4\"/><animate attributeName=\"x\" values=\"0;4\" "
       "dur=\"1s\"/></g>",
       Outcome::Animated},
      {"<!DOCTYPE svg><circle r=\"4\">" + anim + "</circle>", Outcome::Invalid},
      {"<?xml version=\"1.0\"?><circle r=\"4\">" + anim + "</circle>", Outcome::Animated},
      {"<circle r=\"4\" / >" + anim, Outcome::Invalid},
      {"<circle r=4>" + anim + "</circle>", Outcome::Invalid},
      {"<circle r=\"4\"cx=\"2\">" + anim + "</circle >", Outcome::Animated},
      {"<g><circle r=\"4\">" + anim + "</circle></G>", Outcome::Invalid},
      {"<path>" + anim + "</path>", Outcome::Invalid},
      {"<polygon points=\"0 0 4\">" + anim + "</polygon>", Outcome::Invalid},
      {"<polygon points=\"0 0 4 4\">" + anim + "</polygon>", Outcome::Animated},
      {"<path d=\"M0 0L5000 0\">" + anim + "</path>", Outcome::Invalid},
      {"<g><circle r=\"4\">" + anim + "</circle>", Outcome::Invalid},
      {"<circle r=\"4\">" + anim + "</circle></g>", Outcome::Invalid},
      {"<circle r=\"4\" transform=\"scale(40) scale(2)\">" + anim + "</circle>", Outcome::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(std::visit(OutcomeOf{}, parse(c.text)), c.outcome);
  }
  // A bare circle is Invalid rather than NotAnimated, and the markup of the first table row,
  // accepted at size 16, is Invalid at size 0.5.
  EXPECT_TRUE(std::holds_alternative<AnimInvalid>(parse_animated_icon("<circle/>", 16)));
  EXPECT_TRUE(std::holds_alternative<AnimInvalid>(
      parse_animated_icon("<circle r=\"4\">" + anim + "</circle>", 0.5f)));
}

TEST(AnimatedIconParser, LimitsAndBinding) {
  // Too many nested opacity groups reject the whole icon, whereas too many animations, tried next,
  // only lose the surplus: 17 are written and 16 are kept.
  std::string nine;
  for (int i = 0; i < 9; ++i)
    nine += "<g opacity=\"0.9\">";
  nine += "<circle r=\"4\"><animate attributeName=\"r\" values=\"4;8\" dur=\"1s\"/></circle>";
  for (int i = 0; i < 9; ++i)
    nine += "</g>";
  EXPECT_TRUE(std::holds_alternative<AnimInvalid>(parse(nine)));
  std::string seventeen = "<circle r=\"4\">";
  for (int i = 0; i < 17; ++i)
    seventeen += "<animate attributeName=\"r\" values=\"4;8\" dur=\"1s\"/>";
  seventeen += "</circle>";
  const auto many = parse(seventeen);
  ASSERT_TRUE(std::holds_alternative<AnimatedIconDoc>(many));
  EXPECT_EQ(doc_of(many).animations.size(), 16u);
  // A circle inside an open rect is the next draw item, and its animation targets it.
  const auto nested = parse(
      "<rect width=\"4\" height=\"4\"><circle r=\"2\"><animate attributeName=\"r\" values=\"1;2\" "
      "dur=\"1s\"/></circle></rect>");
  ASSERT_TRUE(std::holds_alternative<AnimatedIconDoc>(nested));
  // Targets are zero-based positions in the draw list: the outer rect is 0 and the circle is 1.
  EXPECT_EQ(doc_of(nested).animations[0].target, 1);
  EXPECT_EQ(doc_of(nested).draw_list.size(), 2u);
  // Attribute clamps.
  const auto clamps = parse(
      "<circle r=\"-3\"/><rect x=\"5000\" width=\"1\" height=\"1\"><set attributeName=\"x\" "
      "to=\"1\"/></rect>");
  ASSERT_TRUE(std::holds_alternative<AnimatedIconDoc>(clamps));
  // The circle clamped to radius 0 keeps its place in the draw list, so the rect is still item 1.
  // The geometry holds the base attributes: x is 5000 clamped to 4096, not the 1 that the set
  // element would give.
  EXPECT_EQ(std::get<IconCircle>(std::get<IconShapeItem>(doc_of(clamps).draw_list[0]).geometry).r,
            0);
  EXPECT_EQ(std::get<IconRect>(std::get<IconShapeItem>(doc_of(clamps).draw_list[1]).geometry).x,
            4096);
}

TEST(SmilAnimationElements, Reading) {
  // The trailing semicolon adds no empty third value, and the two values get evenly spread key
  // times.
  auto a = circle_animation("<animate attributeName=\"r\" values=\"4;8;\" dur=\"1s\"/>");
  EXPECT_EQ(a.values.size(), 2u);
  EXPECT_EQ(a.key_times, (std::vector<float>{0, 1}));
  EXPECT_TRUE(rejected("<animate attributeName=\"r\" values=\"4\" dur=\"1s\"/>"));
  EXPECT_EQ(circle_animation("<set attributeName=\"r\" to=\"4\"/>").values.size(), 1u);
  // An animate element needs a finite duration to interpolate over; a set element only holds a
  // value, so its indefinite duration is stored as no duration.
  EXPECT_TRUE(rejected("<animate attributeName=\"r\" values=\"4;8\" dur=\"indefinite\"/>"));
  EXPECT_FALSE(circle_animation("<set attributeName=\"r\" to=\"4\" dur=\"indefinite\"/>").dur);
  EXPECT_TRUE(rejected("<animate attributeName=\"r\" values=\"4;8\" dur=\"10ms\"/>"));
  EXPECT_FALSE(rejected("<animate attributeName=\"r\" values=\"4;8\" dur=\"16ms\"/>"));
  // This is 3601 seconds. The clock syntax itself is valid, as the three-part clock in the reader
  // test shows, so it is the length that is refused.
  EXPECT_TRUE(rejected("<animate attributeName=\"r\" values=\"4;8\" dur=\"1:00:01\"/>"));
  EXPECT_TRUE(
      rejected("<animate attributeName=\"r\" values=\"4;8\" dur=\"1s\" repeatCount=\"0\"/>"));
  EXPECT_FALSE(
      circle_animation(
          "<animate attributeName=\"r\" values=\"4;8\" dur=\"1s\" repeatCount=\"indefinite\"/>")
          .repeat);
  const auto scale = circle_animation(
      "<animateTransform attributeName=\"transform\" type=\"scale\" values=\"2;3\" dur=\"1s\"/>");
  // The last field counts the numbers in use. A single scale factor is copied to the second axis,
  // so 2 becomes 2, 2 with a count of 2.
  EXPECT_EQ(scale.values[0], (AnimValue{2, 2, 0, 2}));
  const auto by = circle_animation(
      "<animateTransform attributeName=\"transform\" type=\"scale\" by=\"0.5\" dur=\"1s\"/>");
  // Scales combine by multiplication, so the neutral start is 1 and not 0: a by of 0.5 ends at 1 +
  // 0.5 = 1.5.
  EXPECT_EQ(by.values[1], (AnimValue{1.5f, 1.5f, 0, 2}));
  EXPECT_TRUE(by.additive);
  EXPECT_TRUE(rejected("<animate attributeName=\"rx\" to=\"4\" dur=\"1s\"/>"));
  EXPECT_FALSE(rejected("<animate attributeName=\"rx\" from=\"1\" to=\"4\" dur=\"1s\"/>"));
  const auto op =
      circle_animation("<animate attributeName=\"opacity\" values=\"0;2\" dur=\"1s\"/>");
  // A replacing opacity is clamped to at most 1, but an additive one may go down to -1, since it
  // can be subtracted from the base.
  EXPECT_EQ(op.values[1].x, 1);
  const auto add = circle_animation(
      "<animate attributeName=\"opacity\" additive=\"sum\" values=\"-2;0.5\" dur=\"1s\"/>");
  EXPECT_EQ(add.values[0].x, -1);
  // Three values have two intervals, and each gets a default curve when keySplines is absent. A
  // list that is present must match the interval count, so one curve for two intervals is
  // rejected.
  EXPECT_EQ(circle_animation(
                "<animate attributeName=\"r\" calcMode=\"spline\" values=\"1;2;3\" dur=\"1s\"/>")
                .key_splines.size(),
            2u);
  EXPECT_TRUE(
      rejected("<animate attributeName=\"r\" calcMode=\"spline\" values=\"1;2;3\" keySplines=\"0 0 "
               "1 1\" dur=\"1s\"/>"));
  // The last key time may miss 1 by a rounding error. The first must be 0 and the times may not go
  // backwards; discrete mode may end early, because its last value simply holds.
  EXPECT_FALSE(rejected(
      "<animate attributeName=\"r\" values=\"1;2;3\" keyTimes=\"0;0.5;0.99995\" dur=\"1s\"/>"));
  EXPECT_TRUE(rejected(
      "<animate attributeName=\"r\" values=\"1;2;3\" keyTimes=\"0.1;0.5;1\" dur=\"1s\"/>"));
  EXPECT_TRUE(rejected(
      "<animate attributeName=\"r\" values=\"1;2;3\" keyTimes=\"0;0.6;0.5\" dur=\"1s\"/>"));
  EXPECT_FALSE(
      rejected("<animate attributeName=\"r\" calcMode=\"discrete\" values=\"1;2;3\" "
               "keyTimes=\"0;0.3;0.7\" dur=\"1s\"/>"));
  // Pacing divides by the distance travelled, which is zero for equal values, so the key times
  // fall back to even spacing.
  EXPECT_EQ(circle_animation(
                "<animate attributeName=\"r\" calcMode=\"paced\" values=\"2;2;2\" dur=\"1s\"/>")
                .key_times,
            (std::vector<float>{0, 0.5f, 1}));
  // The x of a control point must lie in 0 to 1, or one moment could map to several progress
  // values. The y may overshoot and is clamped instead, here from 9 to 5.
  EXPECT_TRUE(
      rejected("<animate attributeName=\"r\" calcMode=\"spline\" values=\"1;2\" keySplines=\"1.5 0 "
               "1 1\" dur=\"1s\"/>"));
  EXPECT_EQ(circle_animation("<animate attributeName=\"r\" calcMode=\"spline\" values=\"1;2\" "
                             "keySplines=\"0 9 1 1\" dur=\"1s\"/>")
                .key_splines[0][1],
            5);
  EXPECT_TRUE(rejected("<animate attributeName=\"r\" values=\"1 2 3 4;2\" dur=\"1s\"/>"));
}

TEST(IconValueSyntax, Readers) {
  EXPECT_EQ(parse_opacity("50%"), 0.5f);
  EXPECT_EQ(parse_opacity("150%"), 1.0f);
  EXPECT_EQ(parse_opacity("-3"), 0.0f);
  EXPECT_EQ(parse_opacity(""), std::nullopt);
  // Non-finite numbers read as no opacity, in static and animated icons alike.
  for (const char* text : {"nan", "inf", "-Infinity", "1e39"})
    EXPECT_EQ(parse_opacity(text), std::nullopt) << text;
  // Colon forms add up by place: 1:02:03 is 3600 + 120 + 3 = 3723 seconds. Seconds of 60 or more,
  // doubled signs and upper-case units are refused, while one leading minus is allowed.
  const struct {
    const char* text;
    std::optional<float> seconds;
  } clocks[] = {{"2s", 2},
                {"1.5min", 90},
                {"250ms", 0.25f},
                {"0.5h", 1800},
                {"01:30", 90},
                {"1:02:03", 3723},
                {"-2s", -2},
                {"1:60", std::nullopt},
                {"+-2", std::nullopt},
                {"2S", std::nullopt},
                {"", std::nullopt}};
  for (const auto& c : clocks) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_clock_value(c.text), c.seconds);
  }
  const Matrix r = read_transform_list("rotate(90)").value();
  EXPECT_NEAR(r.a, 0, 1e-6);
  EXPECT_NEAR(r.b, 1, 1e-6);
  // The rightmost function applies to a point first, so the offset stays 1; in the other order it
  // would be scaled to 2.
  EXPECT_EQ(read_transform_list("translate(1) scale(2)"), (Matrix{2, 0, 0, 2, 1, 0}));
  EXPECT_FALSE(read_transform_list(
      "scale(1) scale(1) scale(1) scale(1) scale(1) scale(1) scale(1) scale(1) scale(1)"));
  // A single scale is clamped to 64, but a product past that limit, 40 * 2 = 80, fails the whole
  // list.
  EXPECT_EQ(read_transform_list("scale(100)"), (Matrix{64, 0, 0, 64, 0, 0}));
  EXPECT_FALSE(read_transform_list("scale(40) scale(2)"));
  EXPECT_FALSE(read_transform_list("scale"));
  // A blank list is the identity, which callers can tell from a failed read.
  EXPECT_EQ(read_transform_list("  "), Matrix{});
  EXPECT_EQ(number_list_tokens("10-5").size(), 2u);
  EXPECT_EQ(number_list_tokens("1e+3").size(), 1u);
}

// Builds an animation of the radius without the parser. An empty repeat means endless repetition.
// Spline mode needs at least one value, since the curve count is the value count minus one.
IconAnimation linear(std::vector<AnimValue> values, float dur, std::optional<float> repeat,
                     bool freeze = false, CalcMode mode = CalcMode::Linear) {
  IconAnimation a;
  a.values = std::move(values);
  a.calc_mode = mode;
  a.key_times = default_key_times(a.values.size(), mode);
  if (mode == CalcMode::Spline) a.key_splines.assign(a.values.size() - 1, {0.42f, 0, 0.58f, 1});
  a.dur = dur;
  a.repeat = repeat;
  a.freeze = freeze;
  a.attr = AnimAttr::R;
  return a;
}

AnimValue v1(float x) {
  return {x, 0, 0, 1};
}

// Samples computed by hand from the SMIL timing rules.
TEST(IconAnimationSampling, HandComputedValues) {
  IconAnimation late = linear({v1(0), v1(10)}, 2, 1);
  late.begin = 1;
  auto s = sample_animation(late, 0.25, 100);
  EXPECT_FALSE(s.present);
  EXPECT_EQ(s.activity, AnimActivity::SteadyUntil);
  // The third argument is the caller's clock at the sampled moment, and next_change is on that
  // clock: the start at 1 is 0.75 s after 0.25, giving 100.75.
  EXPECT_DOUBLE_EQ(s.next_change, 100.75);
  s = sample_animation(late, 1.5, 100);  // a quarter through: 2.5
  EXPECT_FLOAT_EQ(s.value.x, 2.5f);
  EXPECT_EQ(s.activity, AnimActivity::Changing);

  IconAnimation set;
  set.is_set = true;
  set.values = {v1(7)};
  set.dur = 2;
  s = sample_animation(set, 1.5, 10);
  EXPECT_EQ(s.value.x, 7);
  EXPECT_DOUBLE_EQ(s.next_change, 10.5);
  // The end is exclusive: at exactly 2 s the value is already gone unless freeze is set.
  s = sample_animation(set, 2, 10);
  EXPECT_FALSE(s.present);
  EXPECT_EQ(s.activity, AnimActivity::Finished);
  set.freeze = true;
  EXPECT_TRUE(sample_animation(set, 5, 10).present);

  const IconAnimation forever = linear({v1(0), v1(8)}, 1, std::nullopt);
  EXPECT_FLOAT_EQ(sample_animation(forever, 2.5, 0).value.x, 4.0f);
  // Freezing after 2.5 cycles holds the middle of the third one, 4. After 3 whole cycles the
  // fraction would wrap to 0, yet the end value 8 has to be held.
  EXPECT_FLOAT_EQ(sample_animation(linear({v1(0), v1(8)}, 1, 2.5f, true), 9, 0).value.x, 4.0f);
  EXPECT_FLOAT_EQ(sample_animation(linear({v1(0), v1(8)}, 1, 3.0f, true), 9, 0).value.x, 8.0f);
  EXPECT_FALSE(sample_animation(linear({v1(0), v1(8)}, 1, 3.0f), 9, 0).present);

  const IconAnimation steps = linear({v1(1), v1(2), v1(3)}, 3, 1, false, CalcMode::Discrete);
  s = sample_animation(steps, 1.5, 20);
  // Three steps over 3 s change at 0, 1 and 2 s, so 1.5 s shows the second value and the next
  // change is 0.5 s away.
  EXPECT_EQ(s.value.x, 2);
  EXPECT_EQ(s.activity, AnimActivity::SteadyUntil);
  EXPECT_NEAR(s.next_change, 20.5, 1e-6);

  s = sample_animation(linear({v1(3), v1(3)}, 2, 1), 0.5, 0);
  // Equal end values give nothing to redraw, so the sample is steady until the animation ends, 2 -
  // 0.5 = 1.5 s later.
  EXPECT_EQ(s.activity, AnimActivity::SteadyUntil);
  EXPECT_DOUBLE_EQ(s.next_change, 1.5);

  EXPECT_FLOAT_EQ(key_spline_progress(0, 0, 1, 1, 0.3f), 0.3f);
  EXPECT_FLOAT_EQ(key_spline_progress(0.25f, 0.25f, 0.75f, 0.75f, 0.3f), 0.3f);
  EXPECT_NEAR(key_spline_progress(0.42f, 0, 0.58f, 1, 0.5f), 0.5f, 1e-5);
  EXPECT_NEAR(
      sample_animation(linear({v1(0), v1(10)}, 1, 1, false, CalcMode::Spline), 0.5, 0).value.x, 5,
      1e-4);
}

TEST(IconAnimationSampling, TargetsAndTransforms) {
  AnimatedIconDoc doc;
  doc.target_count = 1;
  IconAnimation two = linear({v1(2), v1(2)}, 1, std::nullopt);
  two.additive = true;
  IconAnimation three = linear({v1(3), v1(3)}, 1, std::nullopt);
  three.additive = true;
  doc.animations = {two, three};
  std::vector<AnimatedTarget> targets;
  evaluate_animations(doc, 0.5, 0, targets);
  // Additive animations stack on the base passed in: 5 + 2 + 3 = 10. The replacing one added next
  // comes later in the list, so it discards the base and both sums and leaves 4.
  EXPECT_EQ(targets[0].effective(slot::R, 5), 10);
  doc.animations.push_back(linear({v1(4), v1(4)}, 1, std::nullopt));
  evaluate_animations(doc, 0.5, 0, targets);
  EXPECT_EQ(targets[0].effective(slot::R, 5), 4);

  EXPECT_EQ(anim_transform_matrix(AnimAttr::Scale, {2, 0, 0, 1}), (Matrix{2, 0, 0, 2, 0, 0}));
  const Matrix turn = anim_transform_matrix(AnimAttr::Rotate, {720, 0, 0, 1});
  EXPECT_NEAR(turn.a, 1, 1e-6);
  EXPECT_NEAR(turn.b, 0, 1e-6);
  EXPECT_FLOAT_EQ(anim_transform_matrix(AnimAttr::SkewX, {89, 0, 0, 1}).c,
                  std::tan(85 * 0.017453292f));
  AnimatedTarget t;
  t.transforms = {{anim_transform_matrix(AnimAttr::Scale, {10, 0, 0, 1}), true},
                  {anim_transform_matrix(AnimAttr::Scale, {10, 0, 0, 1}), true}};
  // Each scale of 10 is within the limit, but their product of 100 is not, so composing fails; a
  // single scale of 100 was already clamped to 64 when its matrix was made.
  EXPECT_FALSE(compose_target_transform(Matrix{}, t));
  t.transforms = {{anim_transform_matrix(AnimAttr::Scale, {100, 0, 0, 1}), true}};
  EXPECT_EQ(compose_target_transform(Matrix{}, t), (Matrix{64, 0, 0, 64, 0, 0}));
}

// Dividing this sum by 255 gives the covered area in pixels. A full 16 by 16 mask sums to 65280,
// well within int.
int total(const std::vector<uint8_t>& m) {
  return std::accumulate(m.begin(), m.end(), 0);
}

TEST(AnimatedFrames, Rendering) {
  // A group at half opacity over two overlapping squares: 128 where they overlap.
  const auto group = doc_of(parse(
      "<g opacity=\"0.5\"><rect width=\"10\" height=\"10\"/><rect x=\"4\" y=\"4\" width=\"10\" "
      "height=\"10\"><set attributeName=\"x\" to=\"4\"/></rect></g>"));
  std::vector<uint8_t> mask(256);
  AnimScratch scratch;
  const FrameActivity a = render_animated_frame(group, 16, 16, 0, 0, 0, 0, mask, scratch);
  EXPECT_EQ(a.activity, AnimActivity::Finished);
  // Blending each square at half opacity by itself would give about 191 here; 128 shows that the
  // group is drawn whole and then faded once.
  EXPECT_EQ(mask[6 * 16 + 6], 128);
  EXPECT_EQ(mask[2 * 16 + 2], 128);
  // A radius that grows from 2 to 6 over 1 s: the area grows as r².
  const auto grow = doc_of(parse(
      "<circle cx=\"8\" cy=\"8\" r=\"2\"><animate attributeName=\"r\" values=\"2;6\" dur=\"1s\" "
      "fill=\"freeze\"/></circle>"));
  // The mask still holds the previous frame, so the area checks below also depend on each render
  // replacing old coverage.
  render_animated_frame(grow, 16, 16, 0, 0, 0, 0, mask, scratch);
  const int small = total(mask);
  // Halfway, the radius is 2 + 0.5 * 4 = 4, hence the expected area of 16 pi; at 5 s the frozen
  // end radius of 6 gives 36 pi.
  render_animated_frame(grow, 16, 16, 0, 0, 0.5, 0, mask, scratch);
  const int mid = total(mask);
  const FrameActivity end = render_animated_frame(grow, 16, 16, 0, 0, 5, 0, mask, scratch);
  EXPECT_EQ(end.activity, AnimActivity::Finished);
  const double pi = 3.14159265358979;
  EXPECT_NEAR(small / 255.0, pi * 4, pi * 4 * 0.08);
  EXPECT_NEAR(mid / 255.0, pi * 16, pi * 16 * 0.05);
  EXPECT_NEAR(total(mask) / 255.0, pi * 36, pi * 36 * 0.05);
  // A stroke with no fill is only stroked; a stroke width of 200 plus 100 draws at 256.
  const auto ring =
      doc_of(parse("<circle cx=\"8\" cy=\"8\" r=\"5\" stroke=\"x\"><set attributeName=\"r\" "
                   "to=\"5\"/></circle>"));
  render_animated_frame(ring, 16, 16, 0, 0, 0, 0, mask, scratch);
  EXPECT_EQ(mask[8 * 16 + 8], 0);
  // On the row through the centre the outline crosses x = 8 - 5 = 3, so column 3 catches the inner
  // side of the stroke while the centre stays empty.
  EXPECT_GT(mask[8 * 16 + 3], 100);
  // The static renderer draws an animated icon at time 0.
  const IconSource icon{"t",
                        "<circle cx=\"8\" cy=\"8\" r=\"2\"><animate attributeName=\"r\" "
                        "values=\"2;6\" dur=\"1s\"/></circle>",
                        16};
  // This icon lacks the freeze of the earlier one, which makes no difference at time 0, so the two
  // totals must be equal.
  EXPECT_EQ(total(render_icon_mask(icon, 16, 16, 0, 0)), small);
}

}  // namespace
}  // namespace tarn::icon
