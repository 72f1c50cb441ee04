// Long text fields on headless frames: a field over 65,536 bytes is
// exposed as a container of line pieces for what the window shows and the
// caret's line, and the refresh re-windows it after a scroll.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_long_field.h"
#include "tarn/runtime/a11y/a11y_node.h"
#include "tarn/runtime/a11y/a11y_text_nodes.h"
#include "tarn/runtime/a11y/a11y_tree_pass.h"
#include "tarn/runtime/a11y/a11y_update.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

// "line 00000 of the long field\n" and so on: 29 bytes a line.
std::string numbered_lines(std::size_t count) {
  std::string text;
  char line[64];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "line %05zu of the long field\n", i);
    text += line;
  }
  return text;
}

// A clock that passes the frame's whole shaping budget between any two
// reads, as on a loaded machine: each frame shapes one paragraph of a
// long text and the test cannot lean on the machine's speed.
std::chrono::steady_clock::time_point loaded_clock() {
  static std::chrono::steady_clock::time_point now;
  now += kFrameFillBudget;
  return now;
}

struct LongFieldApp {
  EditBuffer notes;
};

struct LongFieldOptions {
  std::string text;
  float pane_height = 200.0f;
  float window_height = 300.0f;
  float field_width = 400.0f;
  bool focused = false;
  std::optional<std::uint64_t> caret;
  bool upstream = false;
};

LongFieldOptions lines_of_text(std::string text) {
  LongFieldOptions o;
  o.text = std::move(text);
  return o;
}

struct LongFieldScene {
  explicit LongFieldScene(LongFieldOptions o)
      : options(std::move(o)), hooks(testing::ScriptedHooks::of(app)) {
    app.notes = EditBuffer(std::string_view(options.text));
    if (options.caret) app.notes.set_selection(*options.caret, *options.caret);
    app.notes.focused = options.focused;
    app.notes.caret_upstream = options.upstream;
    hooks.on_view = [this] {
      return El{}.column().child(
          El{}.key("pane")
              .column()
              .height(Dimension::points(options.pane_height))
              .flex_shrink(0.0f)
              .scroll_vertical()
              .clip()
              .child(build_text_input_element(app.notes, {0, 13.0f, 400.0f})
                         .key("notes")
                         .text_area_field()
                         .focusable(true)
                         .width(Dimension::points(options.field_width))
                         .flex_shrink(0.0f)
                         .field_buffer([](LongFieldApp& a) -> EditBuffer& { return a.notes; })));
    };
    run.emplace(hooks, testing::SceneSize{.width = 500, .height = options.window_height});
    rt().texts.clock = loaded_clock;
    settle();
  }
  // Frames until the shown lines are shaped and nothing else moves.
  void settle() {
    constexpr int kLimit = 600;
    ASSERT_LT(run->settle(kLimit), kLimit) << "the frames never came to rest";
  }
  Runtime& rt() { return run->runtime(); }
  A11yInputs in() {
    Runtime& r = rt();
    return A11yInputs{r.tree,   r.metrics, r.focus_state.focus, r.scroll.states, r.modal,
                      r.window, "",        r.commit.generation};
  }
  std::uint32_t index(std::string_view key) { return test::node_index(rt(), key); }
  std::uint64_t id(std::string_view key) {
    return element_node_id(rt().tree.nodes[index(key)].node_id);
  }
  // Scrolls the pane down by `y` points, as the wheel leaves it, and lets
  // the frames shape what comes into view.
  void scroll_to(double y) {
    ScrollState& st = rt().scroll.states.state(rt().tree.nodes[index("pane")].node_id);
    st.y = std::min(y, st.y_max);
    for (int i = 0; i < 4; ++i)
      (void)run->frame();
    settle();
  }
  std::vector<A11yTextRun> pieces() {
    const A11yInputs inputs = in();
    return long_field_pieces(inputs, index("notes"), placement_of(inputs, index("notes")));
  }
  std::vector<std::pair<std::uint64_t, atspi::Node>> nodes() {
    const A11yInputs inputs = in();
    return long_field_nodes(inputs, index("notes"), placement_of(inputs, index("notes")));
  }

  LongFieldOptions options;
  LongFieldApp app;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

std::vector<std::string> author_ids(const std::vector<std::pair<std::uint64_t, atspi::Node>>& n) {
  std::vector<std::string> ids;
  for (std::size_t i = 1; i < n.size(); ++i)
    ids.push_back(n[i].second.author_id.value_or("?"));
  return ids;
}

constexpr std::size_t kLineBytes = 29;

TEST(A11yLongField, AFieldOverTheLimitShowsTheLinesOnScreenAsPieces) {
  LongFieldScene s(lines_of_text(numbered_lines(3500)));
  const RetainedNode& notes = s.rt().tree.nodes[s.index("notes")];
  ASSERT_GT(s.app.notes.text.view().size(), 100000u);
  EXPECT_TRUE(is_long_field(notes));
  EXPECT_FALSE(element_text_runs(notes, 1.0f, nullptr));

  const auto nodes = s.nodes();
  ASSERT_GE(nodes.size(), 3u);
  const auto& [container_id, container] = nodes.front();
  EXPECT_EQ(container_id, s.id("notes") + 0x7FFF);
  EXPECT_EQ(container.role, A11yRole::GenericContainer);
  EXPECT_EQ(container.class_name,
            "\x1f"
            "tarn-lines");
  EXPECT_EQ(container.children.size(), nodes.size() - 1);
  // The pane shows 200 points of lines from the first.
  const std::vector<std::string> ids = author_ids(nodes);
  EXPECT_EQ(ids.front(), "0:29");
  EXPECT_EQ(ids[1], "29:58");
  EXPECT_LT(ids.size(), 20u);
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const atspi::Node& piece = nodes[i].second;
    SCOPED_TRACE(i);
    EXPECT_EQ(nodes[i].first, s.id("notes") + i);
    EXPECT_EQ(piece.class_name,
              "\x1f"
              "tarn-line");
    EXPECT_FALSE(piece.value);
    EXPECT_TRUE(piece.word_starts.empty());
    // Every character and the line feed, from the left edge.
    EXPECT_EQ(piece.char_lengths.size(), kLineBytes);
    ASSERT_TRUE(piece.bounds);
    EXPECT_LT(piece.bounds->y0, 200.0 + 20.0);
  }

  // The field's own node carries its selection in bytes and the container.
  const A11yInputs in = s.in();
  atspi::Node element = build_a11y_node(in, s.index("notes"), A11yRole::MultilineTextInput, {});
  const A11yTextSubnodes sub = a11y_text_subnodes(in, s.index("notes"), element, {});
  EXPECT_TRUE(sub.nodes.empty());
  EXPECT_EQ(sub.head, (std::vector<std::uint64_t>{container_id}));
  ASSERT_TRUE(element.text_selection);
  EXPECT_EQ(element.text_selection->focus.node, s.id("notes"));
}

TEST(A11yLongField, ScrollingMovesTheWindowOfPieces) {
  LongFieldScene s(lines_of_text(numbered_lines(3500)));
  const std::vector<A11yTextRun> top = s.pieces();
  ASSERT_FALSE(top.empty());
  const float line = top.front().height;
  s.scroll_to(1000.0 * line);
  const std::vector<A11yTextRun> down = s.pieces();
  ASSERT_FALSE(down.empty());
  // The first piece shown starts near line 1000, and sits in the pane.
  EXPECT_GE(down.front().start, 999 * kLineBytes);
  EXPECT_LE(down.front().start, 1001 * kLineBytes);
  // A line cut at the pane's edge may show on one side.
  EXPECT_NEAR(static_cast<double>(down.size()), static_cast<double>(top.size()), 1.0);
}

TEST(A11yLongField, TheCaretsLineIsAddedWhenOffScreen) {
  const std::string text = numbered_lines(3500);
  struct Case {
    const char* what;
    std::uint64_t caret;
    std::uint64_t start, end;
  };
  const Case cases[] = {
      // Below the pane's 200 points, in what the frames shaped around it.
      {"in line 15", 15 * kLineBytes + 3, 15 * kLineBytes, 16 * kLineBytes},
      // After the final line feed the caret stands on an empty last line.
      {"at the end", text.size(), text.size(), text.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LongFieldOptions o = lines_of_text(text);
    o.focused = true;
    o.caret = c.caret;
    LongFieldScene s(o);
    const std::vector<A11yTextRun> pieces = s.pieces();
    ASSERT_GE(pieces.size(), 2u);
    // In order by start: the caret's line comes last.
    EXPECT_EQ(pieces.back().start, c.start);
    EXPECT_EQ(pieces.back().end, c.end);
    EXPECT_EQ(pieces.front().start, 0u);
  }
}

TEST(A11yLongField, FocusedWithNoLineVisibleOnlyTheCaretsLine) {
  LongFieldOptions o = lines_of_text(numbered_lines(3500));
  o.focused = true;
  o.caret = 5 * kLineBytes;
  LongFieldScene s(o);
  // A pane below the window shows nothing of the field.
  s.rt().scroll.states.state(s.rt().tree.nodes[s.index("pane")].node_id).y = 0;
  A11yInputs in = s.in();
  A11yPlacement away = placement_of(in, s.index("notes"));
  away.clip_top = away.clip_bottom = 400.0f;
  const std::vector<A11yTextRun> pieces = long_field_pieces(in, s.index("notes"), away);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].start, 5 * kLineBytes);
  EXPECT_EQ(pieces[0].end, 6 * kLineBytes);
}

TEST(A11yLongField, AtAWrapTheCaretsAffinityChoosesItsLine) {
  // Long lines that wrap in a narrow field.
  std::string text;
  for (int i = 0; i < 1500; ++i)
    text += "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi\n";
  LongFieldOptions narrow = lines_of_text(text);
  narrow.field_width = 120.0f;
  LongFieldScene probe(narrow);
  const RetainedNode& notes = probe.rt().tree.nodes[probe.index("notes")];
  ASSERT_TRUE(is_long_field(notes));
  // Where the first line of paragraph 1000 wraps, from the pieces of the
  // scene scrolled there.
  const std::vector<A11yTextRun> head = probe.pieces();
  ASSERT_GE(head.size(), 2u);
  const std::uint64_t wrap = head[0].end;
  ASSERT_LT(wrap, text.find('\n'));
  const std::uint64_t caret = 1000 * (text.find('\n') + 1) + wrap;
  for (bool upstream : {true, false}) {
    SCOPED_TRACE(upstream);
    LongFieldOptions o = narrow;
    o.focused = true;
    o.caret = caret;
    o.upstream = upstream;
    LongFieldScene s(o);
    const std::vector<A11yTextRun> pieces = s.pieces();
    ASSERT_FALSE(pieces.empty());
    const A11yTextRun& line = pieces.back();
    if (upstream) {
      EXPECT_EQ(line.end, caret);
    } else {
      EXPECT_EQ(line.start, caret);
    }
  }
}

TEST(A11yLongField, PiecesStopAtTheLimit) {
  LongFieldScene s(lines_of_text(numbered_lines(3500)));
  const RetainedNode& notes = s.rt().tree.nodes[s.index("notes")];
  const ParagraphList& list = *std::get<SharedParagraphs>(*notes.measured_text);
  const std::string_view text = (*notes.text)->text;
  const TextOrigin origin = text_origin(notes, 1.0f, nullptr);
  // The first shaped paragraph's line, over and over until the limit.
  const Paragraph& first = list.paragraphs.front();
  ASSERT_TRUE(first.laid_out);
  const ParagraphView view{.marks = &first.marks,
                           .start = first.start,
                           .end = first.end,
                           .layout = first.layout.get(),
                           .top = first.top,
                           .height = first.height,
                           .direction = first.direction};
  std::vector<A11yTextRun> pieces(kMaxLinePieces - 1);
  paragraph_pieces(view, text, origin, std::nullopt, kMaxLinePieces, pieces);
  ASSERT_EQ(pieces.size(), kMaxLinePieces);
  // Its line break joined the paragraph's last piece.
  EXPECT_EQ(pieces.back().end, kLineBytes);
  paragraph_pieces(view, text, origin, std::nullopt, kMaxLinePieces, pieces);
  EXPECT_EQ(pieces.size(), kMaxLinePieces);
}

TEST(A11yLongField, AuthorIdsAndABareContainer) {
  EXPECT_EQ(line_piece_author_id(10, 25), "10:25");
  EXPECT_EQ(long_field_author_id(255, false), "ff:0");
  EXPECT_EQ(long_field_author_id(0x1a2b, true), "1a2b:1");

  // An element without edit state gets a container with its class alone.
  struct Plain {};
  Plain app;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  hooks.on_view = [] { return El{}.column().child(el::text("just words").key("words")); };
  testing::SceneRun run(hooks, testing::SceneSize{.width = 200, .height = 100});
  (void)run.settle();
  Runtime& r = run.runtime();
  const A11yInputs in{r.tree,   r.metrics, r.focus_state.focus, r.scroll.states, r.modal,
                      r.window, "",        r.commit.generation};
  const auto nodes = long_field_nodes(in, test::node_index(r, "words"), {});
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].second.class_name,
            "\x1f"
            "tarn-lines");
  EXPECT_FALSE(nodes[0].second.author_id);
  EXPECT_TRUE(nodes[0].second.children.empty());
}

const atspi::Node* sent(const A11yUpdate& u, std::uint64_t id) {
  for (const auto& [node_id, node] : u.nodes) {
    if (node_id == id) return &node;
  }
  return nullptr;
}

TEST(A11yLongField, TheUpdateSendsPiecesAndTheRefreshReWindowsThem) {
  LongFieldScene s(lines_of_text(numbered_lines(3500)));
  std::optional<A11yState> state;
  A11yState::activate(state, "Notes");
  const auto now = std::chrono::steady_clock::now();
  auto first = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(first);
  const std::uint64_t container = s.id("notes") + 0x7FFF;
  const atspi::Node* sent_container = sent(*first, container);
  ASSERT_TRUE(sent_container);
  const std::vector<std::uint64_t> before = sent_container->children;
  ASSERT_FALSE(before.empty());
  for (std::uint64_t piece : before)
    EXPECT_TRUE(state->cache.contains(piece));
  EXPECT_EQ(state->long_fields, (std::vector<std::uint32_t>{s.index("notes")}));

  // Nothing changed: nothing sent, the pieces stay.
  EXPECT_FALSE(a11y_tree_update(*state, s.in(), now));

  // A scroll far enough that every line shown is new: the refresh sends
  // the container and the new pieces, and the old ones leave the cache.
  const float line = static_cast<float>(state->cache.at(before.front()).node.bounds->y1 -
                                        state->cache.at(before.front()).node.bounds->y0);
  s.scroll_to(1000.0 * line);
  auto scrolled = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(scrolled);
  EXPECT_FALSE(scrolled->tree);
  const atspi::Node* moved = sent(*scrolled, container);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(state->structure_changed);
  const std::string first_piece = state->cache.at(moved->children.front()).node.author_id.value();
  EXPECT_EQ(first_piece.substr(0, first_piece.find(':')).size(), 5u);  // near byte 29,000
  for (std::uint64_t piece : moved->children)
    EXPECT_TRUE(state->cache.contains(piece));

  // A full build afterwards keeps the re-windowed pieces alive.
  s.rt().commit.generation += 1;
  auto full = a11y_tree_update(*state, s.in(), now);
  ASSERT_TRUE(full);
  for (std::uint64_t piece : moved->children)
    EXPECT_TRUE(state->cache.contains(piece)) << piece;
}

}  // namespace
}  // namespace tarn
