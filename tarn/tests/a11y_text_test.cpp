// Accessible text on headless frames: a field's shaped text as runs, its
// caret in run coordinates, the run nodes heading its children, and
// selections asked by run.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/runtime/a11y/a11y_action.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_text_nodes.h"
#include "tarn/runtime/a11y/a11y_text_runs.h"
#include "tarn/runtime/a11y/a11y_update.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

struct TextFieldsApp {
  EditBuffer name;
  EditBuffer other;
};

struct TextFieldsScene {
  explicit TextFieldsScene(std::string name,
                           std::pair<std::uint64_t, std::uint64_t> selection = {0, 0},
                           std::string other = "xyz")
      : hooks(testing::ScriptedHooks::of(app)) {
    app.name = EditBuffer(std::string_view(name));
    app.name.set_selection(selection.first, selection.second);
    app.other = EditBuffer(std::string_view(other));
    hooks.on_view = [this] {
      return El{}
          .column()
          .child(build_text_input_element(app.name, {0, 13.0f, 400.0f})
                     .key("name")
                     .focusable(true)
                     .width(Dimension::points(300))
                     .field_buffer([](TextFieldsApp& a) -> EditBuffer& { return a.name; }))
          .child(build_text_input_element(app.other, {0, 13.0f, 400.0f})
                     .key("other")
                     .focusable(true)
                     .width(Dimension::points(300))
                     .field_buffer([](TextFieldsApp& a) -> EditBuffer& { return a.other; }));
    };
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = 300});
    run->settle();
  }
  Runtime& rt() { return run->runtime(); }
  A11yInputs in() {
    Runtime& r = rt();
    return A11yInputs{r.tree,   r.metrics, r.focus_state.focus, r.scroll.states, r.modal,
                      r.window, "",        r.commit.generation};
  }
  const RetainedNode& node(std::string_view key) { return rt().tree.nodes[index(key)]; }
  std::uint32_t index(std::string_view key) { return test::node_index(rt(), key); }
  std::uint64_t id(std::string_view key) { return element_node_id(node(key).node_id); }

  TextFieldsApp app;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

std::uint64_t total_length(const A11yTextRun& run) {
  std::uint64_t n = 0;
  for (std::uint8_t l : run.char_lengths)
    n += l;
  return n;
}

TEST(A11yTextRuns, AFieldsTextIsOneRunOfClustersWithWordStarts) {
  TextFieldsScene s("abc def");
  auto runs = element_text_runs(s.node("name"), 1.0f, nullptr);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->runs.size(), 1u);
  const A11yTextRun& run = runs->runs[0];
  EXPECT_EQ(run.start, 0u);
  EXPECT_EQ(run.end, 7u);
  EXPECT_EQ(run.char_lengths.size(), 7u);
  // The paragraph's very first entry is no recorded word start.
  EXPECT_EQ(run.word_starts, (std::vector<std::uint8_t>{4}));
  for (std::size_t i = 1; i < run.char_positions.size(); ++i)
    EXPECT_GT(run.char_positions[i], run.char_positions[i - 1]) << i;
  EXPECT_GT(run.width, 0.0f);
  EXPECT_EQ(run.direction, 0);
}

TEST(A11yTextRuns, ARightToLeftWordAfterLatinIsASecondRunOnTheLine) {
  TextFieldsScene s("abc \u05E9\u05DC\u05D5\u05DD");
  auto runs = element_text_runs(s.node("name"), 1.0f, nullptr);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->runs.size(), 2u);
  EXPECT_FALSE(runs->runs[0].continues_line);
  EXPECT_TRUE(runs->runs[1].continues_line);
  EXPECT_EQ(runs->runs[1].direction, 1);
  EXPECT_EQ(runs->runs[0].end, runs->runs[1].start);
  EXPECT_EQ(total_length(runs->runs[0]) + total_length(runs->runs[1]), runs->text.size());
  // Positions from the right-to-left run's right edge: its first letter
  // stands at 0.
  EXPECT_EQ(runs->runs[1].char_positions[0], 0.0f);
}

TEST(A11yTextRuns, EntriesAreCutAt255BytesOnCharacterBoundaries) {
  const std::string text = std::string(254, 'a') + "\u00E9" + std::string(45, 'b');
  A11yTextRun run;
  push_char_entries(run, text, 0, text.size(), 5.0f, 2.0f);
  // 254 + "é" would be 256: the first chunk ends before it.
  EXPECT_EQ(run.char_lengths, (std::vector<std::uint8_t>{254, 47}));
  EXPECT_EQ(run.char_positions, (std::vector<float>{5.0f, 7.0f}));
  EXPECT_EQ(run.char_widths, (std::vector<float>{2.0f, 0.0f}));
  A11yTextRun none;
  push_char_entries(none, text, 4, 4, 0.0f, 0.0f);
  EXPECT_TRUE(none.char_lengths.empty());
}

TEST(A11yTextRuns, RunPositionsOfOffsets) {
  A11yTextRun a;
  a.start = 0;
  a.end = 3;
  a.char_lengths = {1, 2};
  A11yTextRun b;
  b.start = 3;
  b.end = 5;
  b.char_lengths = {1, 1};
  const std::vector<A11yTextRun> runs{a, b};
  struct Case {
    std::uint64_t offset;
    std::size_t run;
    std::size_t entry;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 0, 1}, Case{3, 1, 0}, Case{5, 1, 2},
                        Case{99, 1, 2}}) {
    auto at = run_position_of_offset(runs, c.offset);
    ASSERT_TRUE(at) << c.offset;
    EXPECT_EQ(at->run, c.run) << c.offset;
    EXPECT_EQ(at->entry, c.entry) << c.offset;
  }
  EXPECT_FALSE(run_position_of_offset({}, 0));
}

TEST(A11yTextRuns, AnEmptyFieldIsCoveredAndHasNoRunsButItsCaret) {
  TextFieldsScene s("");
  auto runs = element_text_runs(s.node("name"), 1.0f, nullptr);
  ASSERT_TRUE(runs);
  EXPECT_EQ(layout_text_coverage(*s.node("name").measured_text, "").length, 0u);
  A11yInputs in = s.in();
  atspi::Node element;
  A11yTextSubnodes sub = a11y_text_subnodes(in, s.index("name"), element, A11yPlacement{});
  EXPECT_TRUE(sub.head.empty());
  ASSERT_TRUE(element.text_selection);
  EXPECT_EQ(element.text_selection->focus, (atspi::TextPosition{s.id("name"), 0}));
}

TEST(A11yTextNodes, RunNodesHeadTheFieldsChildrenWithItsCaret) {
  TextFieldsScene s("abc def", {1, 5});
  std::optional<A11yState> slot;
  A11yState::activate(slot, "Fields");
  auto update = a11y_tree_update(*slot, s.in(), std::chrono::steady_clock::now());
  ASSERT_TRUE(update);
  const std::uint64_t field = s.id("name");
  const atspi::Node* node = nullptr;
  const atspi::Node* run = nullptr;
  for (const auto& [id, n] : update->nodes) {
    if (id == field) node = &n;
    if (id == text_run_node_id(field, 1)) run = &n;
  }
  ASSERT_TRUE(node);
  ASSERT_TRUE(run);
  ASSERT_FALSE(node->children.empty());
  EXPECT_EQ(node->children[0], text_run_node_id(field, 1));
  EXPECT_EQ(run->role, A11yRole::TextRun);
  EXPECT_EQ(run->value, "abc def");
  ASSERT_TRUE(node->text_selection);
  EXPECT_EQ(node->text_selection->anchor, (atspi::TextPosition{text_run_node_id(field, 1), 1}));
  EXPECT_EQ(node->text_selection->focus, (atspi::TextPosition{text_run_node_id(field, 1), 5}));
}

TEST(A11yTextActions, SetTextSelectionByRunsOrOwnBytesAndNeverAcrossElements) {
  TextFieldsScene s("abc \u05E9\u05DC\u05D5\u05DD");
  const std::uint64_t field = s.id("name");
  const std::uint64_t other = s.id("other");
  struct Case {
    atspi::TextSelection selection;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> offsets;
  };
  const Case cases[] = {
      // Across the two runs: 1 into the first, 2 letters (4 bytes) into the second.
      {{{field + 1, 1}, {field + 2, 2}}, std::pair<std::uint64_t, std::uint64_t>{1, 8}},
      // Own-node byte offsets.
      {{{field, 0}, {field, 3}}, std::pair<std::uint64_t, std::uint64_t>{0, 3}},
      // An index past the run's entries stops at its end.
      {{{field + 1, 99}, {field + 1, 99}}, std::pair<std::uint64_t, std::uint64_t>{4, 4}},
      // One end in another element's run.
      {{{field + 1, 0}, {other + 1, 1}}, std::nullopt},
      // A run the element does not have.
      {{{field + 9, 0}, {field + 1, 1}}, std::nullopt},
  };
  for (const Case& c : cases) {
    s.rt().input.input_queue.clear();
    const A11yActionCx cx{s.rt().tree, s.rt().modal, s.rt().input.input_queue};
    const bool queued = handle_a11y_action(
        cx, {.action = atspi::Action::SetTextSelection, .target = field, .data = c.selection});
    EXPECT_EQ(queued, c.offsets.has_value());
    if (!queued || !c.offsets) continue;
    ASSERT_EQ(s.rt().input.input_queue.size(), 1u);
    const auto* a = std::get_if<input::A11yAction>(&s.rt().input.input_queue[0].event);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->action, input::A11yActionKind::SetSelection);
    EXPECT_EQ(a->words[0], c.offsets->first);
    EXPECT_EQ(a->words[1], c.offsets->second);
  }
}

}  // namespace
}  // namespace tarn
