#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/wsys/headless.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn/clipboard/memory_clipboard.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/input/edit_burst.h"
#include "tarn/runtime/interaction/physical_key.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;

// A window of three Tab stops: a rich notes field whose first paragraph is
// a bullet item, a one-line name field and a default button. Keys come as
// the window system reports them and go through the host's key entry and
// the frame's routing.
struct FormWindow {
  struct App {
    EditBuffer notes = EditBuffer::from_rich(
        "one\ntwo", {},
        {BlockStyle{BlockKind::BulletItem, 0}, BlockStyle{BlockKind::PlainBlock, 0}});
    EditBuffer name{"Ann"};
    bool name_submits = false;
    int name_changes = 0;
    int submits = 0;
    int saves = 0;
  };

  FormWindow() {
    app.notes.rich = true;
    app.notes.set_caret(1);
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, 1.0, true, 0}});
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(400, 300, 1);
    made->on_view = [this] { return view(); };
    hooks = made.get();
    WindowSpec spec;
    spec.size = {400.0f, 300.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
    frame();
  }

  El view() const {
    El name = build_text_input_element(app.name, {0, 13.0f, 400.0f})
                  .key("name")
                  .focusable(true)
                  .width(Dimension::points(200))
                  .field_buffer([](App& a) -> EditBuffer& { return a.name; })
                  .on_field_change([](App& a) { ++a.name_changes; });
    if (app.name_submits) name = std::move(name).on_submit([](App& a) { ++a.submits; });
    return El{}
        .column()
        .child(build_text_input_element(app.notes, {0, 13.0f, 400.0f})
                   .key("notes")
                   .focusable(true)
                   .text_area_field()
                   .width(Dimension::points(200))
                   .field_buffer([](App& a) -> EditBuffer& { return a.notes; }))
        .child(std::move(name))
        .child(El{}.key("save")
                   .focusable(true)
                   .default_action()
                   .width(Dimension::points(60))
                   .height(Dimension::points(20))
                   .on_press([](App& a, HandlerCx&) { ++a.saves; }));
  }

  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }
  void send(wsys::WindowEvent event) {
    if (host->window_id()) host->window_event(loop, *host->window_id(), std::move(event));
  }
  void frame() {
    loop.advance(std::chrono::milliseconds(20));
    runtime().commit.dirty = 1;
    send(we::RedrawRequested{});
  }
  // A key pressed and released with the modifiers held, then the frame.
  void key(wsys::LogicalKey logical, PhysicalKey physical, std::uint32_t modifiers = 0) {
    press(std::move(logical), physical, modifiers);
    frame();
  }
  // The same, with no frame after it.
  void press(wsys::LogicalKey logical, PhysicalKey physical, std::uint32_t modifiers = 0) {
    send(we::ModifiersChanged{modifiers});
    wsys::KeyEvent event;
    event.logical = std::move(logical);
    event.physical = static_cast<std::uint8_t>(physical);
    send(we::KeyboardInput{event});
    event.pressed = false;
    send(we::KeyboardInput{event});
    send(we::ModifiersChanged{0});
  }
  void named(std::string name, PhysicalKey physical, std::uint32_t modifiers = 0) {
    key({wsys::LogicalKey::Kind::Named, std::move(name)}, physical, modifiers);
  }
  void tab(bool shift = false) {
    named("Tab", PhysicalKey::Tab, shift ? std::uint32_t{wsys::kShift} : 0u);
  }
  void control(char letter) {
    control_press(letter);
    frame();
  }
  void control_press(char letter) {
    press({wsys::LogicalKey::Kind::Character, std::string(1, letter)},
          static_cast<PhysicalKey>(static_cast<int>(PhysicalKey::KeyA) + (letter - 'a')),
          wsys::kControl);
  }

  // A click where the last frame drew the element keyed `key`, `dx` from
  // its left edge; no frame follows.
  void click(std::string_view key, float dx) {
    const Runtime& rt = runtime();
    for (std::size_t i = 0; i < rt.tree.nodes.size() && i < rt.paint.painted.size(); ++i) {
      if (rt.tree.nodes[i].key != key) continue;
      const Rect& r = rt.paint.painted[i].rect;
      send(we::CursorMoved{r.x + dx, r.y + r.height / 2});
      send(we::MouseInput{wsys::MouseButton::Left, 0, true});
      send(we::MouseInput{wsys::MouseButton::Left, 0, false});
      return;
    }
    ADD_FAILURE() << "no element " << key;
  }
  // Ctrl+V, then the loop turn that takes the clipboard's answer in.
  void paste() {
    control('v');
    host->new_events(loop, wsys::Poll{});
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

  [[nodiscard]] std::string focused() const {
    const std::optional<std::uint32_t> i =
        focused_element(runtime().tree.nodes, runtime().focus_state.focus);
    return i ? runtime().tree.nodes[*i].key.value_or("?") : "-";
  }
  [[nodiscard]] std::uint8_t first_level() const { return app.notes.blocks.at(0).level; }

  App app;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

// Tab indents and outdents the list item the caret is in and keeps the
// focus; out of the list it moves on, and a one-line field lets it go by.
TEST(WindowFieldKeys, TabEditsListsAndElsewhereMovesTheFocus) {
  FormWindow w;
  w.tab();
  ASSERT_EQ(w.focused(), "notes");
  ASSERT_TRUE(w.app.notes.focused);
  w.tab();
  EXPECT_EQ(w.focused(), "notes");
  EXPECT_EQ(w.first_level(), 1) << "indented";
  w.tab(true);
  EXPECT_EQ(w.focused(), "notes");
  EXPECT_EQ(w.first_level(), 0) << "outdented";

  w.app.notes.set_caret(5);  // into the plain second paragraph
  w.tab();
  EXPECT_EQ(w.focused(), "name");
  EXPECT_EQ(w.app.notes.text.view(), "one\ntwo");
  w.tab();
  EXPECT_EQ(w.focused(), "save");
  EXPECT_EQ(w.app.name.text.view(), "Ann");
}

// Control with b, i or u formats a rich field's selection; in a plain
// field the shortcut goes by and changes nothing.
TEST(WindowFieldKeys, FormattingShortcutsReachARichField) {
  FormWindow w;
  w.tab();
  ASSERT_EQ(w.focused(), "notes");
  w.control('a');
  w.control('b');
  ASSERT_EQ(w.app.notes.styles.size(), 1u);
  EXPECT_EQ(w.app.notes.styles[0].kind, StyleKind::Bold);
  EXPECT_EQ(w.app.notes.styles[0].end, w.app.notes.text.size());
  w.control('b');
  EXPECT_TRUE(w.app.notes.styles.empty()) << "the second Ctrl+B takes it off";

  w.app.notes.set_caret(5);  // out of the list, where Tab moves on
  w.tab();
  ASSERT_EQ(w.focused(), "name");
  w.control('a');
  w.control('i');
  EXPECT_TRUE(w.app.name.styles.empty());
  EXPECT_EQ(w.app.name.text.view(), "Ann");
}

// Copying from the rich field puts its HTML beside the text, and pasting it
// back gives the same blocks and styles; a plain field takes the text of
// HTML that came alone, without its script.
TEST(WindowFieldKeys, RichCopyAndPasteKeepTheStructure) {
  FormWindow w;
  auto memory = std::make_shared<MemoryClipboard>();
  w.runtime().memory_clipboard = memory;
  w.app.notes.styles = {EditSpan{StyleKind::Bold, {}, 0, 3}};
  w.tab();
  ASSERT_EQ(w.focused(), "notes");
  w.control('a');
  w.control('c');
  EXPECT_EQ(memory->contents.text, "one\ntwo");
  EXPECT_EQ(memory->contents.html, "<ul><li><strong>one</strong></li></ul><p>two</p>");

  const std::vector<BlockStyle> blocks = w.app.notes.blocks;
  const std::vector<EditSpan> styles = w.app.notes.styles;
  w.control('x');
  EXPECT_EQ(w.app.notes.text.view(), "");
  w.paste();
  EXPECT_EQ(w.app.notes.text.view(), "one\ntwo");
  EXPECT_EQ(w.app.notes.blocks, blocks);
  EXPECT_EQ(w.app.notes.styles, styles);

  {
    const std::lock_guard hold(memory->lock);
    memory->contents = PasteContent{};
    memory->contents.html = "<b>Ranked</b> <script>x()</script>game";
    ++memory->seq;
  }
  w.app.notes.set_caret(7);
  w.tab();
  ASSERT_EQ(w.focused(), "name");
  w.control('a');
  w.paste();
  EXPECT_EQ(w.app.name.text.view(), "Ranked game");
  EXPECT_TRUE(w.app.name.styles.empty());
}

// A paste pressed right after a click, before the frame that takes the
// click in, reaches the field the click focused and not the one that had
// the focus when the key arrived; Shift+Insert likewise.
TEST(WindowFieldKeys, APasteRightAfterAClickReachesTheClickedField) {
  for (const bool shift_insert : {false, true}) {
    FormWindow w;
    auto memory = std::make_shared<MemoryClipboard>();
    w.runtime().memory_clipboard = memory;
    memory->contents.text = "Bo";
    w.tab();
    ASSERT_EQ(w.focused(), "notes");
    const std::string notes(w.app.notes.text.view());
    w.click("name", 150);
    if (shift_insert) {
      w.press({wsys::LogicalKey::Kind::Named, "Insert"}, PhysicalKey::Insert, wsys::kShift);
    } else {
      w.control_press('v');
    }
    w.frame();
    w.host->new_events(w.loop, wsys::Poll{});
    w.frame();
    EXPECT_EQ(w.focused(), "name") << shift_insert;
    EXPECT_EQ(w.app.name.text.view(), "AnnBo") << shift_insert;
    EXPECT_EQ(w.app.notes.text.view(), notes) << shift_insert;
  }
}

// Enter in a one-line field submits it: to its own submit handler when it
// has one, else by pressing the window's default button.
TEST(WindowFieldKeys, EnterSubmitsToTheHandlerOrTheDefaultButton) {
  for (const bool handler : {false, true}) {
    FormWindow w;
    w.app.name_submits = handler;
    w.app.notes.set_caret(5);
    w.frame();
    w.tab();
    w.tab();
    ASSERT_EQ(w.focused(), "name");
    w.runtime().input.input_log_on = true;
    w.named("Enter", PhysicalKey::Enter);
    EXPECT_EQ(w.app.submits, handler ? 1 : 0) << handler;
    EXPECT_EQ(w.app.saves, handler ? 0 : 1) << handler;
    EXPECT_EQ(w.app.name.text.view(), "Ann");
    std::string name_path;
    for (const RetainedNode& n : w.runtime().tree.nodes)
      if (n.key == "name") name_path = n.path;
    EXPECT_EQ(std::ranges::count(w.runtime().input.input_log, "submit " + name_path),
              handler ? 1 : 0)
        << "the input log names the submitting field: " << handler;
  }
}

// Input faster than frames: a click in the field, a key and a click on the
// button all arrive before the next frame. The field's press is still a
// press when it is dispatched, so the key types into the field.
TEST(WindowFieldKeys, AFieldPressHoldsWhenLaterInputComesBeforeTheFrame) {
  FormWindow w;
  w.click("name", 150);
  w.typed("Z");
  w.click("save", 30);
  w.frame();
  EXPECT_EQ(w.app.name.text.view(), "AnnZ");
  EXPECT_EQ(w.app.saves, 1);
}

// Keys typed into the focused field run as one burst of edits; a key that
// changes nothing ends it, steps its count back and starts the next
// sequence on that field, and the next change begins a new burst. A burst
// of one edit steps back to none counted.
TEST(WindowFieldKeys, TypingRunsInBurstsThatAnUnchangingKeyEnds) {
  FormWindow w;
  w.tab();
  ASSERT_EQ(w.focused(), "notes");
  const EditBurst& burst = w.runtime().keyboard.edit_burst;
  w.typed("x");
  w.typed("y");
  w.frame();
  ASSERT_EQ(w.app.notes.text.view(), "oxyne\ntwo");
  EXPECT_EQ(burst.state, BurstState::Counted);
  EXPECT_EQ(burst.count, 2u);
  EXPECT_FALSE(burst.path_set);

  w.named("ArrowRight", PhysicalKey::ArrowRight);
  EXPECT_EQ(burst.state, BurstState::None);
  EXPECT_EQ(burst.count, 1u) << "the ended burst steps back one";
  EXPECT_EQ(burst.sequence, 1u);
  std::optional<std::string> notes;
  for (const RetainedNode& n : w.runtime().tree.nodes)
    if (n.key == "notes") notes = n.path;
  ASSERT_TRUE(notes);
  EXPECT_EQ(burst.last_path, notes);

  w.typed("z");
  w.frame();
  EXPECT_EQ(burst.state, BurstState::Counted);
  EXPECT_EQ(burst.count, 1u);
  EXPECT_EQ(burst.sequence, 1u);

  w.named("ArrowRight", PhysicalKey::ArrowRight);
  EXPECT_EQ(burst.count, 0u);
  EXPECT_EQ(burst.state, BurstState::Kept) << "a burst stepped back to none counted";
  EXPECT_EQ(burst.sequence, 2u);
  w.typed("w");
  w.frame();
  EXPECT_EQ(burst.state, BurstState::Counted);
  EXPECT_EQ(burst.count, 1u);
}

// The field's change handler hears the keys that change its text, each
// once, and none of those that leave it as it was.
TEST(WindowFieldKeys, OnlyKeysThatChangeTheTextReachTheChangeHandler) {
  FormWindow w;
  w.click("name", 150);
  w.frame();
  ASSERT_EQ(w.focused(), "name");
  const struct {
    const char* what;
    std::function<void(FormWindow&)> keys;
    std::string_view text;
    int changes;
  } cases[] = {
      {"a typed character",
       [](FormWindow& f) {
         f.typed("x");
         f.frame();
       },
       "Annx", 1},
      {"Backspace", [](FormWindow& f) { f.named("Backspace", PhysicalKey::Backspace); }, "Ann", 1},
      {"a caret move", [](FormWindow& f) { f.named("ArrowLeft", PhysicalKey::ArrowLeft); }, "Ann",
       0},
      {"Backspace at the start",
       [](FormWindow& f) {
         f.named("Home", PhysicalKey::Home);
         f.named("Backspace", PhysicalKey::Backspace);
       },
       "Ann", 0},
      {"undo", [](FormWindow& f) { f.control('z'); }, "Annx", 1},
  };
  for (const auto& c : cases) {
    const int before = w.app.name_changes;
    c.keys(w);
    EXPECT_EQ(w.app.name.text.view(), c.text) << c.what;
    EXPECT_EQ(w.app.name_changes - before, c.changes) << c.what;
  }
}

}  // namespace
}  // namespace tarn
