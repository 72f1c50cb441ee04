// Matched flights through whole frames: an element that declares the
// matched id another node declared in the last commit is drawn where that
// node was and flies to its own place.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-core/color.h"
#include "tarn/el/el.h"
#include "tarn/el/semantics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/tests/clocked_window.h"

namespace tarn {
namespace {

constexpr Color kCardColor{0.2f, 0.5f, 0.9f, 1.0f};

// What a card declares: its own key (a new key is a new node), the list it
// sits in, and its matched declaration.
struct CardAt {
  std::string key = "card-a";
  int list = 0;
  std::string matched = "card";
  bool fly = true;
  std::optional<FlightSpring> spring;
  float opacity = 1.0f;
};

CardAt at(std::string key, int list, std::string matched = "card", bool fly = true) {
  CardAt c;
  c.key = std::move(key);
  c.list = list;
  c.matched = std::move(matched);
  c.fly = fly;
  return c;
}

El card(const CardAt& at) {
  El c = El{}.key(at.key)
             .width(Dimension::points(80))
             .height(Dimension::points(40))
             .background(kCardColor)
             .opacity(at.opacity);
  if (!at.matched.empty()) c = std::move(c).matched_id(at.matched, at.fly);
  if (at.spring) c = std::move(c).flight_spring(at.spring->duration, at.spring->bounce);
  return c;
}

// Two lists side by side, 200 points apart, the cards in them.
El lists_with(const std::vector<CardAt>& cards) {
  El root = El{}.key("root").row().width(Dimension::points(400)).height(Dimension::points(600));
  for (int list = 0; list < 2; ++list) {
    El column = El{}.key(list == 0 ? "left" : "right")
                    .column()
                    .padding_top(100)
                    .width(Dimension::points(200))
                    .height(Dimension::points(600));
    for (const CardAt& at : cards)
      if (at.list == list) column = std::move(column).child(card(at));
    root = std::move(root).child(std::move(column));
  }
  return root;
}

struct Cards : test::ViewWindow {
  explicit Cards(std::vector<CardAt> first) {
    rt->motion.diagnostics.emplace();
    cards = std::move(first);
    view = [this] { return lists_with(cards); };
    show();
  }
  // Commits the new cards, then paints one frame.
  void move_to(std::vector<CardAt> next, std::uint8_t urgency = 0) {
    cards = std::move(next);
    rt->commit.dirty = 1;
    rt->pending.urgency = urgency;
    frame();
  }
  [[nodiscard]] std::optional<Vec4> drawn(std::string_view key) const {
    const std::uint32_t i = index_of(key);
    const auto& bounds = rt->paint.display_list.painted_bounds;
    if (i >= bounds.size()) return std::nullopt;
    return bounds[i];
  }
  [[nodiscard]] bool travelling(std::string_view key) const {
    const RetainedNode* n = node(key);
    if (n == nullptr) return false;
    const std::uint32_t slot = rt->motion.scene.slot_of(n->node_id);
    return slot != kNone && rt->motion.scene.node(slot).travelling;
  }
  std::vector<CardAt> cards;
};

// The left list's card is drawn at x 0, the right list's at x 200.
TEST(MatchedFlights, AMatchedCardFliesFromWhereItsOldNodeWasDrawn) {
  struct Case {
    std::string_view name;
    std::vector<CardAt> before;
    std::vector<CardAt> after;
    std::string_view moved;
    std::uint8_t urgency = 0;
    bool flies = false;
  };
  const std::vector<Case> cases{
      {"to another list", {at("card-a", 0)}, {at("card-b", 1)}, "card-b", 0, true},
      {"the same node moved",
       {at("card-a", 0)},
       {at("other", 0, ""), at("card-a", 0)},
       "card-a",
       0,
       false},
      {"not asked to fly", {at("card-a", 0)}, {at("card-b", 1, "card", false)}, "card-b", 0, false},
      {"another id", {at("card-a", 0)}, {at("card-b", 1, "other")}, "card-b", 0, false},
      {"an urgent commit", {at("card-a", 0)}, {at("card-b", 1)}, "card-b", 3, false},
      {"the old node stays",
       {at("card-a", 0)},
       {at("card-a", 0, ""), at("card-b", 1)},
       "card-b",
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cards app(c.before);
    const std::optional<Vec4> was = app.drawn("card-a");
    ASSERT_TRUE(was);
    app.move_to(c.after, c.urgency);
    const std::string_view moved = c.moved;
    EXPECT_EQ(app.travelling(moved), c.flies);
    if (!c.flies) continue;
    // The first frame after the commit draws the card near its old place.
    const std::optional<Vec4> first = app.drawn(moved);
    ASSERT_TRUE(first);
    EXPECT_LT(first->x, 100.0f);
    EXPECT_EQ(app.rt->motion.landed.size(), 1u);
    app.settle();
    const std::optional<Vec4> landed = app.drawn(moved);
    ASSERT_TRUE(landed);
    EXPECT_NEAR(landed->x, 200.0f, 0.01f);
    EXPECT_NEAR(landed->y, was->y, 0.01f);
  }
}

TEST(MatchedFlights, ADuplicatedIdIsToldOnceAndOnlyTheLaterElementFlies) {
  Cards app({at("card-a", 0)});
  app.move_to({at("card-b", 1), at("card-c", 1)});
  ASSERT_EQ(app.rt->motion.diagnostics->size(), 1u);
  EXPECT_EQ(app.rt->motion.diagnostics->front(),
            "duplicate matched id card: the last element in tree order is matched; give each "
            "element its own id");
  EXPECT_FALSE(app.travelling("card-b"));
  EXPECT_TRUE(app.travelling("card-c"));
}

// A commit that moves nothing still keeps its ids: the next one flies from
// where it left the card.
TEST(MatchedFlights, AnUrgentCommitKeepsTheIdsTheNextCommitFliesFrom) {
  Cards app({at("card-a", 0)});
  app.move_to({at("card-b", 1)}, 3);
  EXPECT_FALSE(app.travelling("card-b"));
  app.settle();
  app.move_to({at("card-c", 0)});
  EXPECT_TRUE(app.travelling("card-c"));
  const std::optional<Vec4> first = app.drawn("card-c");
  ASSERT_TRUE(first);
  EXPECT_GT(first->x, 100.0f);
}

// The commit's own spring lasts 0.4 s; the element's spring replaces it,
// and the jump spring places the card at once.
TEST(MatchedFlights, TheFlightTakesTheElementsSpringOrTheCommits) {
  struct Case {
    std::string_view name;
    std::optional<FlightSpring> spring;
    double moving_at = 0;  // seconds after the commit
    bool still_moving = false;
  };
  const std::vector<Case> cases{
      {"the commit's spring, midway", std::nullopt, 0.15, true},
      {"the commit's spring, done", std::nullopt, 1.5, false},
      {"a slow spring of the element", FlightSpring{3.0f, 0.0f}, 1.5, true},
      {"the jump spring", FlightSpring{0.000001f, 0.0f}, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cards app({at("card-a", 0)});
    CardAt next = at("card-b", 1);
    next.spring = c.spring;
    app.move_to({next});
    for (double t = 0; t < c.moving_at; t += 1.0 / 60.0)
      app.frame();
    const std::optional<Vec4> now = app.drawn("card-b");
    ASSERT_TRUE(now);
    EXPECT_EQ(std::fabs(now->x - 200.0f) > 0.5f, c.still_moving) << now->x;
  }
}

// The new node takes the old one's opacity along and fades to its own; an
// equal fill starts no colour motion.
TEST(MatchedFlights, OpacityFliesAlongAndAnEqualFillStaysPut) {
  CardAt faint = at("card-a", 0);
  faint.opacity = 0.5f;
  Cards app({faint});
  app.move_to({at("card-b", 1)});
  const RetainedNode* b = app.node("card-b");
  ASSERT_NE(b, nullptr);
  const Scene& scene = app.rt->motion.scene;
  EXPECT_TRUE(scene.store().is_moving(b->node_id, prop::kOpacity));
  EXPECT_FALSE(scene.store().is_moving(b->node_id, prop::kFill));
  app.settle();
  EXPECT_EQ(scene.value(b->node_id, prop::kOpacity).value_or(std::array<float, 2>{})[0], 1.0f);
}

}  // namespace
}  // namespace tarn
