// Accessible text on headless frames: a field's shaped text as runs, its
// caret in run coordinates, the run nodes heading its children, and
// selections asked by run.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/el/text_grid.h"
#include "tarn/runtime/a11y/a11y_action.h"
#include "tarn/runtime/a11y/a11y_grid_rows.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_node.h"
#include "tarn/runtime/a11y/a11y_text_nodes.h"
#include "tarn/runtime/a11y/a11y_text_runs.h"
#include "tarn/runtime/a11y/a11y_update.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/interaction/input_event.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

// Two fields, so that a selection with one end in each can be tried.
struct TextFieldsApp {
  EditBuffer name;
  EditBuffer other;
};

// Lays out both fields in a headless scene and hands out what the accessibility functions take.
// The view lambda captures this, so a scene must stay where it was built.
struct TextFieldsScene {
  explicit TextFieldsScene(std::string name,
                           std::pair<std::uint64_t, std::uint64_t> selection = {0, 0},
                           std::string other = "xyz")
      : hooks(testing::ScriptedHooks::of(app)) {
    app.name = EditBuffer(std::string_view(name));
    // Offsets are bytes into the text, anchor first and focus second.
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
    // Built last, because its frames call on_view, which reads the buffers filled above.
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = 300});
    // Runs frames until they come to rest, so the tests find shaped text on the nodes.
    run->settle();
  }
  Runtime& rt() { return run->runtime(); }
  A11yInputs in() {
    // Put together anew on each call, so a test that changes the runtime gets inputs with the
    // current commit generation.
    Runtime& r = rt();
    return A11yInputs{r.tree,   r.metrics, r.focus_state.focus, r.scroll.states, r.modal,
                      r.window, "",        r.commit.generation};
  }
  const RetainedNode& node(std::string_view key) { return rt().tree.nodes[index(key)]; }
  std::uint32_t index(std::string_view key) { return test::node_index(rt(), key); }
  // Made from the retained node's own id, not from its index in the tree, which is a different
  // number.
  std::uint64_t id(std::string_view key) { return element_node_id(node(key).node_id); }

  // Declared before hooks and run: hooks is made from app, and members are destroyed in reverse,
  // so the run goes before what its view reads.
  TextFieldsApp app;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

// The bytes a run covers. The sum is 64 bits wide because a single entry is one byte and a plain
// total of that type would wrap past 255.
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
  // Starts at 1 to compare each entry with the one before: in left-to-right text positions must
  // strictly grow.
  for (std::size_t i = 1; i < run.char_positions.size(); ++i)
    EXPECT_GT(run.char_positions[i], run.char_positions[i - 1]) << i;
  EXPECT_GT(run.width, 0.0f);
  EXPECT_EQ(run.direction, atspi::TextDirection::LeftToRight);
}

TEST(A11yTextRuns, ARightToLeftWordAfterLatinIsASecondRunOnTheLine) {
  // Four bytes of "abc " and four Hebrew letters of two bytes each, 12 in all: the first run
  // covers bytes 0 to 4, the second 4 to 12.
  TextFieldsScene s("abc \u05E9\u05DC\u05D5\u05DD");
  auto runs = element_text_runs(s.node("name"), 1.0f, nullptr);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->runs.size(), 2u);
  EXPECT_FALSE(runs->runs[0].continues_line);
  EXPECT_TRUE(runs->runs[1].continues_line);
  EXPECT_EQ(runs->runs[1].direction, atspi::TextDirection::RightToLeft);
  EXPECT_EQ(runs->runs[0].end, runs->runs[1].start);
  // Together with the shared boundary above, this shows that no byte is lost or counted twice
  // where the direction turns.
  EXPECT_EQ(total_length(runs->runs[0]) + total_length(runs->runs[1]), runs->text.size());
  // Positions from the right-to-left run's right edge: its first letter
  // stands at 0.
  EXPECT_EQ(runs->runs[1].char_positions[0], 0.0f);
}

TEST(A11yTextRuns, EntriesAreCutAt255BytesOnCharacterBoundaries) {
  // 254 + 2 + 45 = 301 bytes, with the two-byte letter lying across the 255-byte limit that a
  // uint8_t length sets.
  const std::string text = std::string(254, 'a') + "\u00E9" + std::string(45, 'b');
  A11yTextRun run;
  push_char_entries(run, text, 0, text.size(), 5.0f, 2.0f);
  // 254 + "é" would be 256: the first chunk ends before it.
  EXPECT_EQ(run.char_lengths, (std::vector<std::uint8_t>{254, 47}));
  // The first chunk keeps the cluster's position and its whole width. The next one stands at its
  // right edge, 5 + 2 = 7, with width 0, so the widths still add up to 2.
  EXPECT_EQ(run.char_positions, (std::vector<float>{5.0f, 7.0f}));
  EXPECT_EQ(run.char_widths, (std::vector<float>{2.0f, 0.0f}));
  A11yTextRun none;
  // An empty byte range adds no entry, not one of length zero.
  push_char_entries(none, text, 4, 4, 0.0f, 0.0f);
  EXPECT_TRUE(none.char_lengths.empty());
}

TEST(A11yTextRuns, RunPositionsOfOffsets) {
  A11yTextRun a;
  a.start = 0;
  a.end = 3;
  // Entry 0 is byte 0 and entry 1 is bytes 1 and 2, so entry indices and byte offsets part ways
  // inside this run.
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
  // Offset 2 is inside the two-byte entry and belongs to it. Offset 3 ends one run and starts the
  // next, and the later run wins. Offset 5 is the end of the text, one past the last entry, and 99
  // is held to that same place.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 0, 1}, Case{3, 1, 0}, Case{5, 1, 2},
                        Case{99, 1, 2}}) {
    auto at = run_position_of_offset(runs, c.offset);
    ASSERT_TRUE(at) << c.offset;
    EXPECT_EQ(at->run, c.run) << c.offset;
    EXPECT_EQ(at->entry, c.entry) << c.offset;
  }
  // Without a run there is no place to name, even for offset 0.
  EXPECT_FALSE(run_position_of_offset({}, 0));
}

TEST(A11yTextRuns, AnEmptyFieldIsCoveredAndHasNoRunsButItsCaret) {
  TextFieldsScene s("");
  auto runs = element_text_runs(s.node("name"), 1.0f, nullptr);
  ASSERT_TRUE(runs);
  EXPECT_EQ(layout_text_coverage(*s.node("name").measured_text, "").length, 0u);
  A11yInputs in = s.in();
  // Passed in to be filled: a11y_text_subnodes returns the run ids and nodes, but writes the caret
  // into the element's own node.
  atspi::Node element;
  A11yTextSubnodes sub = a11y_text_subnodes(in, s.index("name"), element, A11yPlacement{});
  EXPECT_TRUE(sub.head.empty());
  ASSERT_TRUE(element.text_selection);
  // With no run to point into, the caret names the field's own node at byte 0.
  EXPECT_EQ(element.text_selection->focus, (atspi::TextPosition{s.id("name"), 0}));
}

TEST(A11yTextNodes, RunNodesHeadTheFieldsChildrenWithItsCaret) {
  TextFieldsScene s("abc def", {1, 5});
  std::optional<A11yState> slot;
  // Fills the empty slot, which has to happen before the update below dereferences it.
  A11yState::activate(slot, "Fields");
  auto update = a11y_tree_update(*slot, s.in(), std::chrono::steady_clock::now());
  ASSERT_TRUE(update);
  const std::uint64_t field = s.id("name");
  const atspi::Node* node = nullptr;
  const atspi::Node* run = nullptr;
  // Looked up by id, so the test does not depend on the order in which the update lists its nodes.
  for (const auto& [id, n] : update->nodes) {
    if (id == field) node = &n;
    if (id == text_run_node_id(field, 1)) run = &n;
  }
  // Both pointers stay null if the update left a node out, so they are asserted before being read.
  ASSERT_TRUE(node);
  ASSERT_TRUE(run);
  ASSERT_FALSE(node->children.empty());
  EXPECT_EQ(node->children[0], text_run_node_id(field, 1));
  EXPECT_EQ(run->role, A11yRole::TextRun);
  EXPECT_EQ(run->value, "abc def");
  ASSERT_TRUE(node->text_selection);
  // Here the ends are entries of the first run. They equal the byte offsets 1 and 5 only because
  // each character of "abc def" is one byte.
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
  // A run's node id is the field's id plus its number, counted from 1. In the first case entry 2
  // of the second run lies two letters past byte 4, so the focus is 4 + 2 * 2 = 8. The bare field
  // id means plain byte offsets.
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
    // An accepted case leaves its event in the queue, and the size check below expects one event
    // from this case alone.
    s.rt().input.input_queue.clear();
    const A11yActionCx cx{s.rt().tree, s.rt().modal, s.rt().input.input_queue};
    const bool queued = handle_a11y_action(
        cx, {.action = atspi::Action::SetTextSelection, .target = field, .data = c.selection});
    // The return value tells whether an event was queued, so a selection that cannot be resolved
    // must give false.
    EXPECT_EQ(queued, c.offsets.has_value());
    if (!queued || !c.offsets) continue;
    ASSERT_EQ(s.rt().input.input_queue.size(), 1u);
    // get_if gives null when the queued event is of another kind, hence the assert before reading
    // it.
    const auto* a = std::get_if<input::A11yAction>(&s.rt().input.input_queue[0].event);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->action, input::A11yActionKind::SetSelection);
    // The event carries byte offsets, already translated from runs, with the anchor in the first
    // word and the focus in the second.
    EXPECT_EQ(a->words[0], c.offsets->first);
    EXPECT_EQ(a->words[1], c.offsets->second);
  }
}

// A screen reader's copy and cut act on the selection it set first, as
// Ctrl+C and Ctrl+X do: the text goes to the clipboard, and a cut takes it
// out of the field. A paste only gives the field focus; the window reads
// the clipboard for it.
TEST(A11yTextActions, CopyAndCutPutTheSelectionOnTheClipboard) {
  struct Case {
    atspi::Action action;
    std::string copied;
    std::string left;
  };
  for (const Case& c : {Case{atspi::Action::CopyText, "bcd", "abcdef"},
                        Case{atspi::Action::CutText, "bcd", "aef"}}) {
    SCOPED_TRACE(atspi::action_log_name(c.action));
    // A new scene for each action, since a cut changes the text.
    TextFieldsScene s("abcdef");
    const std::uint64_t field = s.id("name");
    const A11yActionCx cx{s.rt().tree, s.rt().modal, s.rt().input.input_queue};
    // Own-node bytes 1 to 4 of "abcdef" are "bcd". This must be queued before the copy or cut,
    // which acts on the selection it finds.
    ASSERT_TRUE(handle_a11y_action(cx, {.action = atspi::Action::SetTextSelection,
                                        .target = field,
                                        .data = atspi::TextSelection{{field, 1}, {field, 4}}}));
    ASSERT_TRUE(handle_a11y_action(cx, {.action = c.action, .target = field, .data = {}}));
    // The actions went straight into the queue, so the commit is marked dirty by hand before the
    // frames that carry them out.
    s.rt().commit.dirty = 1;
    s.run->settle();
    // The copied text waits in the runtime as a pending write, so the test reads it there and
    // needs no system clipboard.
    ASSERT_TRUE(s.rt().clipboard.pending_write);
    EXPECT_EQ(s.rt().clipboard.pending_write->text, c.copied);
    EXPECT_EQ(s.app.name.text.view(), c.left);
  }

  TextFieldsScene s("abcdef");
  const A11yActionCx cx{s.rt().tree, s.rt().modal, s.rt().input.input_queue};
  ASSERT_TRUE(handle_a11y_action(
      cx, {.action = atspi::Action::PasteText, .target = s.id("name"), .data = {}}));
  // No frame has run since the request, so the queue still shows exactly what the paste asked for.
  ASSERT_EQ(s.rt().input.input_queue.size(), 1u);
  const auto* a = std::get_if<input::A11yAction>(&s.rt().input.input_queue[0].event);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->action, input::A11yActionKind::Focus);
  // Text that is not a field has nothing to cut or paste into.
  EXPECT_FALSE(
      handle_a11y_action(cx, {.action = atspi::Action::CutText, .target = 1u << 16, .data = {}}));
}

struct LinkedTextApp {
  bool disabled = false;
};

// One line of text with two links given by byte range, end excluded: 9 to 13 is "docs" and 18 to
// 26 is "settings". One target is a web address and the other a plain name, and only the second
// has a title, so both ways of labelling a link are covered.
El linked_words(const LinkedTextApp& app) {
  TextLink web;
  web.target = "https://example.com/docs";
  web.start = 9;
  web.end = 13;
  TextLink local;
  local.target = "settings";
  local.title = "Open settings";
  local.start = 18;
  local.end = 26;
  return El{}.column().child(el::text("Read the docs and settings")
                                 .key("words")
                                 .disabled(app.disabled)
                                 .text_link(std::move(web))
                                 .text_link(std::move(local))
                                 .on_link([](LinkedTextApp&, const std::string&, HandlerCx&) {}));
}

// Returns the link nodes by value, because the scene they are read from ends with this function.
std::vector<std::pair<std::uint64_t, atspi::Node>> link_nodes_of(bool disabled) {
  LinkedTextApp app{disabled};
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  hooks.on_view = [&app] { return linked_words(app); };
  testing::SceneRun run(hooks, testing::SceneSize{.width = 400, .height = 100});
  run.settle();
  Runtime& r = run.runtime();
  const LinksCx links{r.tree, r.motion, r.paint, r.scroll.states, r.metrics};
  A11yInputs in{r.tree,   r.metrics, r.focus_state.focus, r.scroll.states, r.modal,
                r.window, "",        r.commit.generation};
  // A pointer to a local, so links has to outlive the a11y_text_subnodes call below.
  in.links = &links;
  atspi::Node element;
  return a11y_text_subnodes(in, test::node_index(r, "words"), element, A11yPlacement{}).nodes;
}

TEST(A11yTextNodes, LinksAreNodesWithTheirBoxNameAndUrlAndActOnlyWhileEnabled) {
  const auto nodes = link_nodes_of(false);
  ASSERT_EQ(nodes.size(), 2u);
  const atspi::Node& web = nodes[0].second;
  EXPECT_EQ(sub_id_of(nodes[0].first), kFirstLinkSubId);
  EXPECT_EQ(web.role, A11yRole::Link);
  // This link has no title, so its label is the text it covers.
  EXPECT_EQ(web.label, "docs");
  EXPECT_EQ(web.url, "https://example.com/docs");
  ASSERT_TRUE(web.bounds);
  EXPECT_LT(web.bounds->x0, web.bounds->x1);
  EXPECT_TRUE(web.actions.has(atspi::Action::Click));
  const atspi::Node& local = nodes[1].second;
  // A title takes the place of the covered text as the label.
  EXPECT_EQ(local.label, "Open settings");
  // A target that is not a web address is exposed as the author id, and the url stays empty.
  EXPECT_EQ(local.author_id, "settings");
  EXPECT_FALSE(local.url);
  // Both links are on the same line, so the later one begins to the right of the earlier one's
  // end.
  EXPECT_GT(local.bounds->x0, web.bounds->x1);

  for (const auto& [id, n] : link_nodes_of(true))
    EXPECT_TRUE(n.actions.empty()) << id;
}

// The rows of a text grid as screen readers read them: one run per row the
// element shows, each character at its cell.

struct GridApp {
  float height = 50.0f;
};

// Rows of 20 points and 12 columns of 8 points: 200 points high and 96 wide, the width the scenes
// below give the element.
TextGrid ten_rows() {
  TextGrid grid;
  grid.column_width = 8.0f;
  grid.row_height = 20.0f;
  grid.column_count = 12;
  for (int i = 0; i < 10; ++i) {
    GridRow row;
    // The first row ends in a two-byte letter, so that a mix-up of bytes and cells shows in the
    // results.
    row.text = i == 0 ? "ls -la é" : "row " + std::to_string(i);
    // Rows sit behind reference-counted pointers. A test that wants a different row puts a new one
    // in its place.
    grid.rows.push_back(base::Rc<GridRow>::make(std::move(row)));
  }
  return grid;
}

struct GridRead {
  std::vector<std::pair<std::uint64_t, atspi::Node>> rows;
  atspi::Node element;
};

// The run nodes of `grid` laid out `height` points high, and the grid's
// own node with its caret.
GridRead read_grid(TextGrid grid, float height) {
  GridApp app{height};
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  // Captures the parameter and the local app by reference, which holds because the scene ends
  // before this function returns.
  hooks.on_view = [&app, &grid] {
    return El{}.column().child(El{}.key("terminal")
                                   .role("terminal")
                                   .text_grid(grid)
                                   .width(Dimension::points(96))
                                   .height(Dimension::points(app.height))
                                   .flex_shrink(0.0f));
  };
  testing::SceneRun run(hooks, testing::SceneSize{.width = 200, .height = 300});
  (void)run.settle();
  Runtime& rt = run.runtime();
  const A11yInputs in{rt.tree,   rt.metrics, rt.focus_state.focus, rt.scroll.states, rt.modal,
                      rt.window, "",         rt.commit.generation};
  const std::uint32_t index = test::node_index(rt, "terminal");
  GridRead out;
  // The element's node is built first, since the next call adds the caret to it.
  out.element = build_a11y_node(in, index, A11yRole::Terminal, A11yPlacement{});
  out.rows = a11y_text_subnodes(in, index, out.element, A11yPlacement{}).nodes;
  return out;
}

// The run nodes of a grid laid out `height` points high.
std::vector<std::pair<std::uint64_t, atspi::Node>> grid_rows_at(float height) {
  GridApp app{height};
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  hooks.on_view = [&app] {
    return El{}.column().child(El{}.key("terminal")
                                   .role("terminal")
                                   .text_grid(ten_rows())
                                   .width(Dimension::points(96))
                                   .height(Dimension::points(app.height))
                                   .flex_shrink(0.0f));
  };
  testing::SceneRun run(hooks, testing::SceneSize{.width = 200, .height = 300});
  (void)run.settle();
  Runtime& rt = run.runtime();
  const A11yInputs in{rt.tree,   rt.metrics, rt.focus_state.focus, rt.scroll.states, rt.modal,
                      rt.window, "",         rt.commit.generation};
  const std::uint32_t index = test::node_index(rt, "terminal");
  atspi::Node element = build_a11y_node(in, index, A11yRole::Terminal, A11yPlacement{});
  A11yTextSubnodes sub = a11y_text_subnodes(in, index, element, A11yPlacement{});
  // Each row's run node must also be listed among the ids that head the element's children.
  EXPECT_EQ(sub.head.size(), sub.nodes.size());
  return sub.nodes;
}

TEST(A11yGridRows, TheRowsTheHeightShowsEachEndingInALineFeedButTheLast) {
  struct Case {
    float height;
    std::vector<std::string> values;
  };
  // At 50 points 50 / 20 = 2.5, and the half-shown third row still counts. At 40 the second row
  // ends exactly at the edge and no third one appears. The last row shown has no line feed even
  // though the grid goes on below it.
  for (const Case& c :
       {Case{50.0f, {"ls -la é\n", "row 1\n", "row 2"}}, Case{40.0f, {"ls -la é\n", "row 1"}}}) {
    SCOPED_TRACE(c.height);
    const auto rows = grid_rows_at(c.height);
    std::vector<std::string> values;
    // A node without a value shows up as "?" in the comparison instead of throwing.
    for (const auto& [id, node] : rows)
      values.push_back(node.value.value_or("?"));
    EXPECT_EQ(values, c.values);
  }
}

TEST(A11yGridRows, EveryCharacterSitsAtItsCellAndWordsStartAfterSpaces) {
  const auto rows = grid_rows_at(50.0f);
  ASSERT_EQ(rows.size(), 3u);
  const auto& [first_id, first] = rows[0];
  // Sub ids number the rows from 1, since 0 in the low bits is the element itself.
  EXPECT_EQ(sub_id_of(first_id), 1u);
  EXPECT_EQ(sub_id_of(rows[2].first), 3u);
  EXPECT_EQ(first.role, A11yRole::TextRun);
  // «ls -la é» and the line feed: «é» takes two bytes.
  EXPECT_EQ(first.char_lengths, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 1, 2, 1}));
  ASSERT_EQ(first.char_positions.size(), 9u);
  EXPECT_EQ(first.char_positions[1], 8.0f);
  // Cell 7 at 8 points a column is 56. Positions count cells, so the letter's second byte does not
  // move what follows it.
  EXPECT_EQ(first.char_positions[7], 56.0f);
  EXPECT_EQ(first.char_widths[7], 8.0f);
  // The line feed stands in the cell after the last, with no width.
  EXPECT_EQ(first.char_positions[8], 64.0f);
  EXPECT_EQ(first.char_widths[8], 0.0f);
  // Entry indices, not bytes: "ls" at 0, "-la" at 3 and "é" at 7. Unlike the first entry of a
  // field's paragraph, the row's entry 0 is recorded.
  EXPECT_EQ(first.word_starts, (std::vector<std::uint8_t>{0, 3, 7}));
  // Rows stack at the row height across the grid's columns.
  ASSERT_TRUE(rows[2].second.bounds);
  const atspi::Rect third = *rows[2].second.bounds;
  EXPECT_EQ(third.y1 - third.y0, 20.0);
  EXPECT_EQ(third.x1 - third.x0, 96.0);
  // Measured from the first row, so the grid's place in the window does not matter: two rows of 20
  // points.
  EXPECT_EQ(third.y0 - first.bounds->y0, 40.0);
}

TEST(A11yGridRows, AWrappedRowReadsOnPaddedToTheGridsWidth) {
  TextGrid grid = ten_rows();
  GridRow wrapped;
  wrapped.text = "long co";
  // Marks a row whose text goes on in the next one, so a reader must not hear a line end here.
  wrapped.wraps = true;
  grid.rows[1] = base::Rc<GridRow>::make(std::move(wrapped));
  // 60 / 20 shows exactly three rows, which leaves the wrapped one in the middle, where an
  // ordinary row would end in a line feed.
  const GridRead read = read_grid(grid, 60.0f);
  ASSERT_EQ(read.rows.size(), 3u);
  // Twelve columns: «long co» and five spaces, no line feed.
  const atspi::Node& row = read.rows[1].second;
  EXPECT_EQ(row.value, "long co     ");
  ASSERT_EQ(row.char_positions.size(), 12u);
  // The padding has real cells: the last space stands at 11 * 8 = 88 and is a full column wide.
  EXPECT_EQ(row.char_positions[11], 88.0f);
  EXPECT_EQ(row.char_widths[11], 8.0f);
  EXPECT_EQ(read.rows[0].second.value, "ls -la é\n");
}

TEST(A11yGridRows, TheCaretIsACollapsedSelectionInItsRow) {
  struct Case {
    std::uint32_t row;
    std::uint16_t column;
    bool shown;
    std::optional<std::uint32_t> character;
  };
  const Case cases[] = {
      {1, 2, true, 2},
      // «row 1» has five cells: a caret past them stands after the last.
      {1, 9, true, 5},
      {0, 0, false, std::nullopt},
      // A row the height does not show carries no caret.
      {7, 1, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << ":" << c.column);
    TextGrid grid = ten_rows();
    grid.caret = GridCaret{c.row, c.column, c.shown};
    const GridRead read = read_grid(grid, 50.0f);
    // No character is expected when the caret is hidden or its row is out of view: 50 points show
    // rows 0 to 2, so row 7 has no run to point into.
    if (!c.character) {
      EXPECT_FALSE(read.element.text_selection);
      continue;
    }
    ASSERT_TRUE(read.element.text_selection);
    // The grid's row number can index the run nodes because the rows shown begin at row 0. For
    // column 9 of "row 1" the character is 5, just before the line feed's entry.
    const atspi::TextPosition at{read.rows[c.row].first, *c.character};
    EXPECT_EQ(read.element.text_selection->anchor, at);
    EXPECT_EQ(read.element.text_selection->focus, at);
  }
}

// Start and end are indices into the characters, and results count from the start of the run, not
// of the range. A range that begins inside a word does not report that word, because the character
// before it is looked at too. An empty or reversed range gives nothing.
TEST(RunWordStarts, Cases) {
  struct Case {
    std::u32string chars;
    std::size_t start, end;
    std::vector<std::uint8_t> starts;
  };
  const std::u32string spaced = U"  ab cd";
  const std::vector<Case> cases = {
      {spaced, 0, spaced.size(), {2, 5}},
      {spaced, 3, spaced.size(), {5}},  // starting at the b
      {spaced, 2, spaced.size(), {2, 5}},
      {spaced, 5, 5, {}},
      {spaced, 6, 2, {}},
      {U"word", 0, 4, {0}},
      // U+00A0 and U+3000 are white space; U+200B is not.
      {U"a\u00a0b\u3000c\u200bd", 0, 7, {0, 2, 4}},
      {spaced, 0, 99, {2, 5}},  // an end past the run stops at the run's end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_word_starts(c.chars, c.start, c.end), c.starts) << c.start << ".." << c.end;
  }
  // Results are one byte each, so the starts at 256 and 280 are both held to 255. They are kept as
  // two entries, not merged or dropped.
  std::u32string long_run(300, U' ');
  long_run[0] = U'x';
  long_run[256] = U'y';
  long_run[280] = U'z';
  EXPECT_EQ(run_word_starts(long_run, 0, long_run.size()),
            (std::vector<std::uint8_t>{0, 255, 255}));
}

}  // namespace
}  // namespace tarn
