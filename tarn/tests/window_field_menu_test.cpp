#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-spell/spelling_languages.h"
#include "tarn-spell/spelling_service.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/frame/popup_menu_answers.h"
#include "tarn/runtime/input/field_menu.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"
#include "testing/word_list_speller.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;

// The rows as the test looks lay them out: a submenu's own rows follow it.
std::vector<PopupMenuRow> field_menu_flat_rows(const std::vector<PopupMenuRow>& rows) {
  std::vector<PopupMenuRow> flat;
  for (const PopupMenuRow& row : rows) {
    flat.push_back(row);
    for (PopupMenuRow& child : field_menu_flat_rows(row.rows))
      flat.push_back(std::move(child));
  }
  return flat;
}

// The menu's rows, 20 points high, from where it opens.
std::vector<El> field_menu_rows_look(const std::shared_ptr<PopupMenuView>& view) {
  El menu = El{}.key("menu").column().absolute_at(view->anchor.x, view->anchor.y).modal();
  const std::vector<PopupMenuRow> rows = field_menu_flat_rows(view->rows);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    El row = El{}.key("row" + std::to_string(n))
                 .width(Dimension::points(100))
                 .height(Dimension::points(20));
    const PopupMenuRow& r = rows[n];
    if (r.kind == PopupMenuRowKind::Item && r.enabled)
      row = popup_menu_choice(view, r.id)(std::move(row));
    menu = std::move(menu).child(std::move(row));
  }
  std::vector<El> out;
  out.push_back(std::move(menu));
  return out;
}

// The same rows as a menu that takes focus: the first row focused, the
// menu a modal that hands focus back to the anchor as it closes, as the
// kit's menus do in a real program.
std::vector<El> field_menu_focused_rows_look(const std::shared_ptr<PopupMenuView>& view) {
  El menu = El{}.key("menu").column().absolute_at(view->anchor.x, view->anchor.y);
  bool first = true;
  for (std::size_t n = 0; n < view->rows.size(); ++n) {
    El row = El{}.key("row" + std::to_string(n))
                 .width(Dimension::points(100))
                 .height(Dimension::points(20));
    const PopupMenuRow& r = view->rows[n];
    if (r.kind == PopupMenuRowKind::Item && r.enabled) {
      row = popup_menu_choice(view, r.id)(std::move(row)).focusable(true);
      if (std::exchange(first, false)) row = std::move(row).autofocus();
    }
    menu = std::move(menu).child(std::move(row));
  }
  std::vector<El> out;
  out.push_back(std::move(menu).modal().focus_return(std::string(kPopupMenuAnchorKey)));
  return out;
}

// A spell-checked field at the window's top-left corner holding "teh game";
// spelling runs on word lists, so no machine's dictionaries matter.
struct SpellFieldWindow {
  struct App {
    EditBuffer field;
    std::vector<bool> switched;
    std::vector<std::vector<std::string>> chosen_languages;
    std::vector<std::string> link_presses;
  };

  // With `preference`, the field's parent sets the spellcheck preference
  // (on) and takes language changes. With `linked`, the field is rich,
  // "game" links to "g", and a secondary press on a link is recorded.
  explicit SpellFieldWindow(bool secure = false, PopupMenuLook look = field_menu_rows_look,
                            bool preference = false, bool linked = false) {
    if (linked) {
      app.field = EditBuffer::from_rich("teh game", {{StyleKind::Link, "g", 4, 8}}, {{}});
      app.field.rich = true;
    } else {
      app.field.set_text("teh game");
    }
    app.field.secure = secure;
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, 1.0, true, 0}});
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(400, 300, 1);
    made->held_runtime->window.popup_menu.look = std::move(look);
    made->on_view = [this, preference, linked] {
      El root = El{};
      if (preference)
        root = std::move(root)
                   .spellcheck_preference(
                       true, [](App& a, bool on, HandlerCx&) { a.switched.push_back(on); })
                   .spellcheck_languages([](App& a, const std::vector<std::string>& tags,
                                            HandlerCx&) { a.chosen_languages.push_back(tags); });
      El field = build_text_input_element(app.field, {0, 13.0f, 400.0f})
                     .key("field")
                     .focusable(true)
                     .spellcheck()
                     .width(Dimension::points(300))
                     .field_buffer([](App& a) -> EditBuffer& { return a.field; });
      if (linked)
        field = std::move(field).on_link_secondary(
            [](App& a, const std::string& target, float, float, HandlerCx&) {
              a.link_presses.push_back(target);
            });
      return std::move(root).child(std::move(field));
    };
    hooks = made.get();
    WindowSpec spec;
    spec.size = {400.0f, 300.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    frame();
  }
  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }
  void send(wsys::WindowEvent event) {
    if (host->window_id()) host->window_event(loop, *host->window_id(), std::move(event));
  }
  void frame() {
    loop.advance(std::chrono::milliseconds(20));
    send(we::RedrawRequested{});
    (void)host->about_to_wait(loop);
  }
  void press(wsys::MouseButton button, double x, double y) {
    send(we::CursorMoved{x, y});
    send(we::MouseInput{button, 0, true});
    send(we::MouseInput{button, 0, false});
    frame();
    frame();
  }
  void typed(std::string text) {
    wsys::KeyEvent event;
    event.logical = {wsys::LogicalKey::Kind::Character, text};
    event.text = std::move(text);
    send(we::KeyboardInput{event});
    event.pressed = false;
    send(we::KeyboardInput{event});
  }
  // Frames until the worker's answers are in; bounded, so a worker that
  // never answers fails here.
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Clicks the item's row of the open menu, as a player picks it; `then`
  // runs before the next frame, as input that follows the click at once.
  void choose(std::string_view id, const std::function<void()>& then = {}) {
    const auto& view = runtime().window.popup_menu.view;
    ASSERT_TRUE(view);
    const std::vector<PopupMenuRow> rows = field_menu_flat_rows(view->rows);
    for (std::size_t n = 0; n < rows.size(); ++n) {
      if (rows[n].id != id) continue;
      const float x = view->anchor.x + 10;
      const float y = view->anchor.y + 20.0f * static_cast<float>(n) + 10;
      send(we::CursorMoved{x, y});
      send(we::MouseInput{wsys::MouseButton::Left, 0, true});
      send(we::MouseInput{wsys::MouseButton::Left, 0, false});
      if (then) then();
      frame();
      frame();
      return;
    }
    FAIL() << "no item " << id;
  }
  // The 1-pixel-wide pure red columns of the spelling zigzag: where they
  // start and end across the window.
  [[nodiscard]] std::pair<float, float> zigzag_extent() const {
    float left = 1e9f;
    float right = -1e9f;
    for (const Instance& i : runtime().paint.display_list.instances) {
      if (i.rect.z != 1.0f || i.fill.x < 0.99f || i.fill.y > 0.01f || i.fill.z > 0.01f) continue;
      left = std::min(left, i.rect.x);
      right = std::max(right, i.rect.x + 1.0f);
    }
    return {left, right};
  }
  // An item as its id, "(on)" when checked and "(off)" when disabled; a
  // separator as "|"; a submenu as its items in brackets.
  static std::string row_text(const PopupMenuRow& row) {
    if (row.kind == PopupMenuRowKind::Separator) return "|";
    std::string text = row.kind == PopupMenuRowKind::Item ? row.id : "[";
    for (const PopupMenuRow& child : row.rows)
      text += (text.size() > 1 ? ", " : "") + row_text(child);
    if (row.kind == PopupMenuRowKind::Submenu) text += "]";
    if (row.checked) text += " (on)";
    if (!row.enabled) text += " (off)";
    return text;
  }
  [[nodiscard]] std::vector<std::string> menu_ids() const {
    std::vector<std::string> ids;
    const auto& view = runtime().window.popup_menu.view;
    if (!view) return ids;
    for (const PopupMenuRow& row : view->rows)
      ids.push_back(row_text(row));
    return ids;
  }

  ::testing::ScopedWordListSpeller speller{
      {{"en_US", {.words = {"the", "game"}, .suggestions = {{"teh", {"the", "ten"}}}}},
       {"de_DE", {.words = {"game"}, .suggestions = {}}}}};
  App app;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

TEST(WindowFieldMenu, ARightClickOnAMisspelledWordOffersItsFixesAndTheFixApplies) {
  SpellFieldWindow w;
  w.press(wsys::MouseButton::Right, 8, 8);
  ASSERT_TRUE(w.frames_until([&] { return !w.menu_ids().empty(); }));
  // The first press may land before the worker answered: the menu then has
  // no spelling items. Close it and ask again once the word is known.
  if (w.menu_ids().front() != "suggestion-0") {
    w.press(wsys::MouseButton::Left, 390, 190);
    ASSERT_TRUE(w.frames_until(
        [&] { return w.menu_ids().empty() && !spelling_ranges(w.app.field.text)->empty(); }));
    w.press(wsys::MouseButton::Right, 8, 8);
  }
  EXPECT_EQ(w.menu_ids(),
            (std::vector<std::string>{"suggestion-0", "suggestion-1", "|", "learn-spelling", "|",
                                      "cut", "copy", "paste", "select-all"}));
  EXPECT_EQ(w.app.field.anchor, 0u);
  EXPECT_EQ(w.app.field.head, 3u) << "the word is selected";
  w.choose("suggestion-0");
  EXPECT_TRUE(w.menu_ids().empty());
  EXPECT_EQ(w.app.field.text, "the game");
}

TEST(WindowFieldSpelling, AMisspelledWordIsMarkedUntilLearned) {
  SpellFieldWindow w;
  ASSERT_TRUE(w.frames_until([&] { return w.zigzag_extent().first < 1e9f; }));
  const auto [left, right] = w.zigzag_extent();
  EXPECT_LT(left, 3.0f) << "under \"teh\", from the field's start";
  EXPECT_GT(right - left, 10.0f);
  EXPECT_LT(right, 30.0f) << "\"game\" is not marked";
  learn_spelling("teh");
  EXPECT_TRUE(w.frames_until([&] { return w.zigzag_extent().first >= 1e9f; }));
}

TEST(WindowFieldMenu, ASecureFieldOffersOnlyTheClipboardWithCutAndCopyOff) {
  SpellFieldWindow w(true);
  w.app.field.set_selection(0, 3);
  w.frame();
  w.press(wsys::MouseButton::Right, 8, 8);
  ASSERT_TRUE(w.frames_until([&] { return !w.menu_ids().empty(); }));
  EXPECT_EQ(w.menu_ids(),
            (std::vector<std::string>{"cut (off)", "copy (off)", "paste", "select-all"}));
}

TEST(WindowFieldMenu, LearnSpellingFromTheMenu) {
  SpellFieldWindow w;
  ASSERT_TRUE(w.frames_until([&] { return !spelling_ranges(w.app.field.text)->empty(); }));
  w.press(wsys::MouseButton::Right, 8, 8);
  ASSERT_TRUE(w.frames_until([&] { return !w.menu_ids().empty(); }));
  w.choose("learn-spelling");
  EXPECT_EQ(w.speller.added(), std::vector<std::string>{"teh"});
  ASSERT_TRUE(w.frames_until([&] { return spelling_ranges(w.app.field.text)->empty(); }));
  w.press(wsys::MouseButton::Right, 200, 8);
  ASSERT_TRUE(w.frames_until([&] { return !w.menu_ids().empty(); }));
  EXPECT_EQ(w.menu_ids(),
            (std::vector<std::string>{"cut (off)", "copy (off)", "paste", "select-all"}))
      << "a learned word has no spelling items";
}

// Select All from a menu that took focus: the field gets focus back as the
// menu closes and keeps the whole text selected, and what is typed right
// after the click, before the next frame, replaces it.
TEST(WindowFieldMenu, SelectAllFromAFocusTakingMenuKeepsTheSelectionForWhatIsTypedNext) {
  SpellFieldWindow w(false, field_menu_focused_rows_look);
  w.press(wsys::MouseButton::Left, 200, 8);
  w.press(wsys::MouseButton::Right, 200, 8);
  ASSERT_TRUE(w.frames_until([&] { return !w.menu_ids().empty(); }));
  w.choose("select-all", [&] { w.typed("Z"); });
  for (int n = 0; n < 5; ++n)
    w.frame();
  EXPECT_TRUE(w.menu_ids().empty());
  EXPECT_EQ(w.runtime().focus_state.focus.focused_key, "tarn-frame/#0/field");
  EXPECT_EQ(w.app.field.text, "Z");
}

// The field's parent sets the preference: the menu ends with the switch
// and the checker's languages, the one in effect checked and off; the
// switch runs the parent's handler with the preference turned over, and a
// language added runs the language handler with the new list, which is
// the choice from then on.
TEST(WindowFieldMenu, ASetPreferenceAddsItsSwitchAndTheLanguages) {
  set_spelling_languages({"en_US"});
  SpellFieldWindow w(false, field_menu_rows_look, true);
  const auto open = [&] {
    if (!w.frames_until([&] { return w.menu_ids().empty(); })) return false;
    w.press(wsys::MouseButton::Right, 200, 8);
    return w.frames_until([&] { return !w.menu_ids().empty(); });
  };
  ASSERT_TRUE(open());
  const std::vector<std::string> clipboard{"cut (off)", "copy (off)", "paste", "select-all", "|"};
  std::vector<std::string> want = clipboard;
  want.insert(want.end(), {"spellcheck (on)", "[language-en_US (on) (off), language-de_DE]"});
  EXPECT_EQ(w.menu_ids(), want);
  w.choose("spellcheck");
  EXPECT_EQ(w.app.switched, std::vector<bool>{false});

  ASSERT_TRUE(open());
  // The test's look shows no submenus: the pick reaches the runtime as the
  // window hands it over.
  EXPECT_FALSE(popup_menu_chosen(w.runtime(), *w.hooks, std::string("language-de_DE")));
  const std::vector<std::string> both{"en_US", "de_DE"};
  EXPECT_EQ(w.app.chosen_languages, std::vector<std::vector<std::string>>{both});
  EXPECT_EQ(chosen_spelling_languages(), both);
  set_spelling_languages({});
}

// A right click on a rich field's link goes to the field's link handler,
// each time, and opens no menu; one beside the link, or on a secure
// field, which shows no links, opens the menu.
TEST(WindowFieldMenu, ARightClickOnALinkGoesToTheLinkHandlerFirst) {
  struct Case {
    const char* what;
    bool secure;
    double x;
    std::vector<std::string> handled;
  };
  const Case cases[] = {
      {"on the link", false, 36, {"g", "g"}},
      {"beside the link", false, 200, {}},
      {"on a secure field's link", true, 36, {}},
  };
  for (const Case& c : cases) {
    SpellFieldWindow w(c.secure, field_menu_rows_look, false, true);
    for (int n = 0; n < 2; ++n) {
      w.press(wsys::MouseButton::Right, c.x, 8);
      if (!c.handled.empty()) continue;
      EXPECT_TRUE(w.frames_until([&] { return !w.menu_ids().empty(); })) << c.what;
      w.choose("select-all");
    }
    EXPECT_EQ(w.app.link_presses, c.handled) << c.what;
    EXPECT_TRUE(w.menu_ids().empty()) << c.what;
  }
}

// Without a preference up the parents, no switch and no languages.
TEST(WindowFieldMenu, NoPreferenceLeavesTheClipboardItemsAlone) {
  SpellFieldWindow w;
  w.press(wsys::MouseButton::Right, 200, 8);
  ASSERT_TRUE(w.frames_until([&] { return !w.menu_ids().empty(); }));
  EXPECT_EQ(w.menu_ids(),
            (std::vector<std::string>{"cut (off)", "copy (off)", "paste", "select-all"}));
}

// The language items: checked by exact bytes, off only as the one
// language in effect; equal names stay two items.
TEST(FieldMenuLanguages, EntriesShowWhichLanguagesAreInEffect) {
  struct Case {
    std::vector<std::string> active;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"en-US"}, {"en-US (on) (off)", "en-us", "pt-BR", "pt-PT"}},
      {{"en-US", "pt-BR"}, {"en-US (on)", "en-us", "pt-BR (on)", "pt-PT"}},
      {{}, {"en-US", "en-us", "pt-BR", "pt-PT"}},
  };
  for (const Case& c : cases) {
    std::vector<popup_menu::MenuEntry> entries;
    spelling_language_entries({{"English", "en-US"},
                               {"English", "en-us"},
                               {"Portuguese", "pt-BR"},
                               {"Portuguese", "pt-PT"}},
                              c.active, entries);
    std::vector<std::string> got;
    for (const popup_menu::MenuEntry& e : entries) {
      EXPECT_TRUE(e.id.starts_with("language-"));
      got.push_back(e.id.substr(9) + (e.check_mark ? " (on)" : "") + (e.enabled ? "" : " (off)"));
    }
    EXPECT_EQ(got, c.want) << c.active.size();
    EXPECT_EQ(entries[1].label, "English");
  }
}

}  // namespace
}  // namespace tarn
