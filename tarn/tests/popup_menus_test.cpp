/*
 * Exercises pop-up menus from the check of their entries through placement to the queue that opens
 * them. A request built by the fixture enters the runtime through a handler context, is taken for
 * opening as a placed menu or a refusal, and is then answered by a choice, by nothing, or by the
 * drain. The answers land in the application state, which the tests compare as plain strings.
 * Taking and answering must alternate: while one menu is unanswered, the next take yields nothing
 * to open.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/popup_menu_answers.h"
#include "tarn/runtime/input/popup_menus.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using popup_menu::EntryKind;
using popup_menu::Menu;
using popup_menu::MenuEntry;

// Application state that the answer callbacks write to, one string per answer in the order of
// delivery.
struct App {
  std::vector<std::string> answers;
};

// The refusal's text, empty when the choice was delivered.
std::string refusal(const std::optional<PopupMenuError>& error) {
  return error ? popup_menu_error_text(*error) : "";
}

MenuEntry item(std::string id) {
  return menu_action_item(id, "Label " + id);
}
// Leaves the id empty, so these entries show that the empty-id rule applies to items and not to
// separators.
MenuEntry separator() {
  MenuEntry entry;
  entry.kind = EntryKind::Separator;
  return entry;
}
// The id stays empty and just the label is set, which is why a lookup of "More" by id must find
// nothing.
MenuEntry submenu(std::vector<MenuEntry> entries) {
  MenuEntry entry;
  entry.kind = EntryKind::Submenu;
  entry.label = "More";
  entry.entries = std::move(entries);
  return entry;
}
MenuEntry disabled(std::string id) {
  MenuEntry entry = item(std::move(id));
  entry.enabled = false;
  return entry;
}

TEST(PopupMenuEntries, IdsAreCheckedAcrossTheWholeTree) {
  struct Case {
    const char* name;
    std::vector<MenuEntry> entries;
    std::optional<std::string> problem;
  };
  // An empty problem means the entries are accepted. The last two cases put the offending id one
  // level down, so a check of the top level alone would miss both.
  const Case cases[] = {
      {"distinct ids, separators without", {item("a"), separator(), separator(), item("b")}, {}},
      {"an empty id inside a submenu", {item("a"), submenu({item("")})}, "an item has an empty id"},
      {"the same id above and in a submenu",
       {item("a"), submenu({item("b"), item("a")})},
       "duplicate item id \"a\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(validate_menu_ids(c.entries), c.problem) << c.name;

  // Lookup goes by id and descends into submenus: "b" sits one level down and still comes back
  // with its own label, "Label b".
  const std::vector<MenuEntry> entries = {item("a"), submenu({item("b")})};
  ASSERT_NE(find_menu_entry(entries, "b"), nullptr) << "found inside a submenu";
  EXPECT_EQ(find_menu_entry(entries, "b")->label, "Label b");
  EXPECT_EQ(find_menu_entry(entries, "More"), nullptr) << "a submenu is no item";
}

TEST(PopupMenuEntries, PlacedOverBelowOrAtTheAnchor) {
  struct Case {
    const char* name;
    std::optional<std::string> current;
    bool anchored;
    std::optional<std::string> highlighted;
    float y;
    float min_width;
  };
  const Case cases[] = {
      {"the current item opens over its anchor", "a", true, "a", 20, 80},
      {"a current id only in a submenu opens below", "b", true, std::nullopt, 50, 80},
      {"no current id opens below", std::nullopt, true, std::nullopt, 50, 80},
      {"a bare point", std::nullopt, false, std::nullopt, 20, 0},
  };
  for (const Case& c : cases) {
    // Item "b" exists only inside the submenu, so naming it as current gives no top-level row to
    // lay over the anchor, and the menu opens below instead.
    Menu menu{{item("a"), submenu({item("b")})}, c.current};
    // The anchor starts at y 20 and is 30 high, so below it means 20 + 30 = 50, while a menu laid
    // over it keeps y 20. Its width of 80 becomes the minimum width; a bare point has no size and
    // gives 0.
    const Rect anchor = c.anchored ? Rect{10, 20, 80, 30} : Rect{10, 20, 0, 0};
    const PlacedMenuRequest placed = place_menu_request(std::move(menu), c.anchored, anchor);
    EXPECT_EQ(placed.highlighted, c.highlighted) << c.name;
    EXPECT_EQ(placed.x, 10) << c.name;
    EXPECT_EQ(placed.y, c.y) << c.name;
    EXPECT_EQ(placed.min_width, c.min_width) << c.name;
  }
}

struct Menus {
  Menus() : rt(test::make_runtime()), hooks(testing::ScriptedHooks::of(app)) {}

  // A handler's request; its answer is noted by name, and `again` asks for
  // one more menu every time it is answered.
  std::shared_ptr<PopupMenuRequest> request(std::string name, std::vector<MenuEntry> entries,
                                            bool again = false) {
    auto r = std::make_shared<PopupMenuRequest>();
    r->menu.entries = std::move(entries);
    // The callback captures this fixture by pointer, so the fixture must stay in place and outlive
    // its requests. A repeat is pushed onto the context of the answering call itself, which is how
    // a menu can be asked for while another is being answered.
    r->on_answer = typed_handler<void(std::optional<std::string>, HandlerCx&)>(
        [this, name, again](App& a, std::optional<std::string> chosen, HandlerCx& cx) {
          a.answers.push_back(name + ": " + chosen.value_or("nothing"));
          if (again) cx.popup_menus.push_back(request(name, {item("x")}, true));
        });
    return r;
  }
  // Plays the part of a handler that has just finished: the request goes into a fresh context, and
  // applying that context hands it to the runtime.
  void ask(std::shared_ptr<PopupMenuRequest> r) {
    HandlerCx cx;
    cx.popup_menus.push_back(std::move(r));
    test::apply_requests(*rt, cx);
  }

  // Declared before the hooks because members are built in declaration order and the hooks are
  // made from this object; the answers they deliver show up here.
  App app;
  std::unique_ptr<Runtime> rt;
  testing::ScriptedHooks hooks;
};

// Two requests from one handler open one after the other; a refused pick
// changes nothing; a menu with a bad id is never shown and answered with
// nothing.
TEST(PopupMenuQueue, EachRequestOpensInTurnAndIsAnsweredOnce) {
  Menus m;
  m.ask(m.request("first", {item("copy"), disabled("cut")}));
  m.ask(m.request("second", {item("open")}));
  m.ask(m.request("bad", {item("a"), item("a")}));

  // Taking a menu marks it as open, so it also decides which menu the following choices are
  // checked against.
  const MenuToOpen first = take_popup_menu_to_open(menu_records(*m.rt));
  ASSERT_TRUE(std::holds_alternative<PlacedMenuRequest>(first));
  EXPECT_EQ(std::get<PlacedMenuRequest>(first).menu.entries.at(0).id, "copy");
  EXPECT_TRUE(std::holds_alternative<NoMenuToOpen>(take_popup_menu_to_open(menu_records(*m.rt))))
      << "the next opens only after this one is answered";
  // An unknown id and a disabled item are both refused without using up the menu, so the valid
  // pick of "copy" further down still finds it open.
  EXPECT_EQ(refusal(popup_menu_chosen(*m.rt, m.hooks, "paste")),
            "the pop-up menu has no item paste");
  EXPECT_EQ(refusal(popup_menu_chosen(*m.rt, m.hooks, "cut")), "pop-up menu item cut is disabled");
  EXPECT_TRUE(m.app.answers.empty());
  EXPECT_EQ(refusal(popup_menu_chosen(*m.rt, m.hooks, "copy")), "");

  ASSERT_TRUE(
      std::holds_alternative<PlacedMenuRequest>(take_popup_menu_to_open(menu_records(*m.rt))));
  // No id stands for a menu closed without a pick; it is a valid answer and lets the queue move
  // on.
  EXPECT_EQ(refusal(popup_menu_chosen(*m.rt, m.hooks, std::nullopt)), "");

  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(std::holds_alternative<MenuRefused>(take_popup_menu_to_open(menu_records(*m.rt))));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: pop-up menu: duplicate item id \"a\"\n");
  // A refused menu still holds its turn until it is answered, so this call succeeds and delivers
  // "bad: nothing". The same call afterwards fails because nothing is open any more.
  EXPECT_EQ(refusal(popup_menu_chosen(*m.rt, m.hooks, std::nullopt)), "");
  EXPECT_EQ(m.app.answers,
            (std::vector<std::string>{"first: copy", "second: nothing", "bad: nothing"}));
  EXPECT_EQ(refusal(popup_menu_chosen(*m.rt, m.hooks, std::nullopt)), "no pop-up menu is open");
}

TEST(PopupMenuQueue, AnAnchorThatWasNotDrawnRefusesTheMenu) {
  Menus m;
  // The node is in the tree but no frame has drawn it, so its path is a well-formed key with no
  // drawn element behind it.
  const std::uint32_t button = test::add_node(*m.rt, std::nullopt, "button");
  auto r = m.request("anchored", {item("a")});
  r->anchor = m.rt->tree.nodes[button].path;
  m.ask(std::move(r));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(std::holds_alternative<MenuRefused>(take_popup_menu_to_open(menu_records(*m.rt))));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: pop-up menu: no element keyed \"" + std::string(m.rt->tree.nodes[button].path) +
                "\" to anchor to\n");
}

// The window goes away: waiting menus are answered with nothing; callbacks
// that keep asking are cut off after 64 answers.
TEST(PopupMenuQueue, TheDrainAnswersWithNothingAndStopsAfter64) {
  Menus m;
  m.ask(m.request("one", {item("a")}));
  m.ask(m.request("two", {item("a")}));
  drain_popup_menu_requests(*m.rt, m.hooks);
  EXPECT_EQ(m.app.answers, (std::vector<std::string>{"one: nothing", "two: nothing"}));

  Menus greedy;
  // Each answer queues one more request, so the queue never empties by itself. After the 64th
  // answer the request it made is still waiting, which is the 1 in the expected message.
  greedy.ask(greedy.request("again", {item("a")}, true));
  ::testing::internal::CaptureStderr();
  drain_popup_menu_requests(*greedy.rt, greedy.hooks);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: pop-up menu callbacks kept asking for menus while their window went away; "
            "dropping 1\n");
  EXPECT_EQ(greedy.app.answers.size(), 64u);
  // Dropping the rest must leave neither an open menu nor a waiting one behind.
  EXPECT_FALSE(greedy.rt->window.popup_menus.open);
  EXPECT_TRUE(greedy.rt->window.popup_menus.waiting.empty());
}

}  // namespace
}  // namespace tarn
