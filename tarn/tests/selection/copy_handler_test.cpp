#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/selection/selection_lines.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// Where the copy handler sits in the scope of two one-line texts.
enum class CopyHandlerAt : std::uint8_t { Scope, FirstText };

// What the handler saw and answers.
struct CopyHandlerApp {
  std::optional<std::string> answer;
  std::vector<SelectionSnapshot> seen;
};

El copy_handler_scene(CopyHandlerAt at) {
  const auto handler = [](CopyHandlerApp& app, const SelectionSnapshot& snapshot) {
    app.seen.push_back(snapshot);
    return app.answer;
  };
  El first = el::text("first line").key("one").selectable().width(Dimension::points(150));
  if (at == CopyHandlerAt::FirstText) first = std::move(first).on_copy(handler);
  El scope = El{}.key("scope").selection_scope().column().gap(10, 10).absolute_at(10, 10);
  if (at == CopyHandlerAt::Scope) scope = std::move(scope).on_copy(handler);
  return El{}.key("root").child(
      std::move(scope)
          .child(std::move(first))
          .child(el::text("second line").key("two").selectable().width(Dimension::points(150))));
}

struct CopyHandlerRun {
  explicit CopyHandlerRun(CopyHandlerAt at) {
    ::testing::use_private_font_folder();
    hooks.on_view = [at] { return copy_handler_scene(at); };
    run.emplace(hooks, testing::SceneSize{400, 200, 1.0f});
    (void)run->settle();
  }
  Runtime& rt() { return run->runtime(); }
  // A drag from `from_x` on the text keyed `from_key` to `to_x` on the
  // one keyed `to_key`.
  void drag(std::string_view from_key, float from_x, std::string_view to_key, float to_x) {
    const Point from{from_x, test::text_line_middle(rt(), from_key, 1)};
    const Point to{to_x, test::text_line_middle(rt(), to_key, 1)};
    host_pointer_press(rt(), from, 1.0);
    (void)run->frame();
    host_pointer_move(rt(), to, 1.05, nullptr);
    host_pointer_release(rt(), to, 1.1);
    (void)run->settle();
  }
  std::optional<std::string> copied() {
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt()));
    return copy_text(nodes.view, rt().selection, hooks.state_handle());
  }

  CopyHandlerApp app;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::optional<testing::SceneRun> run;
};

// A handler on an element holding both ends answers the copy, and its none
// keeps the joined text; one on the first piece's element alone is not
// asked.
TEST(CopyHandler, AnElementHoldingTheSelectionAnswersTheCopy) {
  struct Case {
    const char* name;
    CopyHandlerAt at;
    std::optional<std::string> answer;
    std::optional<std::string> copied;
    std::size_t calls;
  };
  const Case cases[] = {
      {"the scope's answer", CopyHandlerAt::Scope, "from the handler", "from the handler", 1},
      {"the scope's none keeps the joined text", CopyHandlerAt::Scope, std::nullopt,
       "first line\nsecond line", 1},
      {"the first text alone is not asked", CopyHandlerAt::FirstText, "unused",
       "first line\nsecond line", 0},
  };
  for (const Case& c : cases) {
    CopyHandlerRun r(c.at);
    r.app.answer = c.answer;
    r.drag("one", 11, "two", 155);
    EXPECT_EQ(r.copied(), c.copied) << c.name;
    EXPECT_EQ(r.app.seen.size(), c.calls) << c.name;
  }
}

// The snapshot the handler gets: a piece per text in document order with
// paths under the handler's element, the joined text, and backward for a
// drag that went up.
TEST(CopyHandler, TheSnapshotHoldsThePiecesInDocumentOrder) {
  CopyHandlerRun r(CopyHandlerAt::Scope);
  r.drag("two", 155, "one", 11);
  (void)r.copied();
  ASSERT_EQ(r.app.seen.size(), 1u);
  const SelectionSnapshot& s = r.app.seen[0];
  EXPECT_TRUE(s.backward);
  EXPECT_EQ(s.text, "first line\nsecond line");
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].path, "one");
  EXPECT_EQ(s.items[0].key, "one");
  EXPECT_EQ(s.items[0].text, "first line");
  EXPECT_EQ(s.items[0].copy_text, "first line");
  EXPECT_EQ(s.items[0].text_len, 10u);
  EXPECT_TRUE(s.items[0].whole);
  EXPECT_EQ(s.items[1].path, "two");
  EXPECT_EQ(s.items[1].end, 11u);
}

// A piece's whole flag looks past the copy-excluded bytes at either end;
// a piece that starts inside a character has no text but keeps its range.
TEST(CopyHandler, APieceIsWholeOverTheCopyableSpan) {
  struct Case {
    const char* name;
    std::vector<ByteSpan> excluded;
    std::uint64_t start;
    std::uint64_t end;
    bool whole;
    std::string text;
  };
  const Case cases[] = {
      {"all of it", {}, 0, 8, true, "[\xc3\xa9] abc"},
      {"the copyable span past a leading mark", {{0, 4}}, 4, 8, true, " abc"},
      {"short of a trailing mark's start", {{5, 8}}, 0, 4, false, "[\xc3\xa9]"},
      {"up to a trailing mark", {{5, 8}}, 0, 5, true, "[\xc3\xa9] "},
      {"inside a character", {}, 2, 8, false, ""},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> nodes(1);
    TextSpec spec;
    spec.text = "[\xc3\xa9] abc";
    spec.selectable = 1;
    TextExtras extras;
    extras.copy_excluded = c.excluded;
    spec.extras = base::Rc<TextExtras>::make(std::move(extras));
    nodes[0].text = base::Rc<TextSpec>::make(std::move(spec));
    nodes[0].path = "root/t";
    const SnapshotPiece piece = selectable_text_range(nodes, 0, c.start, c.end, std::nullopt);
    EXPECT_EQ(piece.whole, c.whole) << c.name;
    EXPECT_EQ(piece.text, c.text) << c.name;
    EXPECT_EQ(piece.path, "root/t") << c.name;
    EXPECT_EQ(piece.text_len, 8u) << c.name;
  }
}

}  // namespace
}  // namespace tarn
