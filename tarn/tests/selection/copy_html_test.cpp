/*
 * Checks the HTML fragment, and in one test the plain text, that a copy yields for small element
 * trees. CopyHtmlRun lays a tree out inside a selection scope and then selects its text; html()
 * and text() gather the selectable nodes afresh from the runtime's hit records and turn the stored
 * selection into a result. The selection works on laid-out nodes, so the scene has to settle
 * before anything is selected.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/paint/selection_view.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/selection/copy_html.h"
#include "tarn/runtime/selection/selection_copy.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

El html_text(std::string text) {
  return el::text(std::move(text)).selectable();
}

// Each child() call consumes the moved column and its result is assigned back, so the children
// keep the vector's order.
El html_column(std::vector<El> children) {
  El column = El{}.column();
  for (El& c : children)
    column = std::move(column).child(std::move(c));
  return column;
}

El html_row(std::vector<El> children) {
  El row = El{}.row().gap(20, 20);
  for (El& c : children)
    row = std::move(row).child(std::move(c));
  return row;
}

// The marker is a selectable text of its own, told apart from the item's text by list_marker. Its
// wording picks the list type: "1." leads to an ordered list, a bullet character to an unordered
// one, and neither shows up in the HTML.
El html_item(std::string marker, std::string text) {
  return El{}
      .role("listitem")
      .row()
      .gap(8, 8)
      .child(html_text(std::move(marker)).list_marker())
      .child(html_text(std::move(text)));
}

// The scope holding `content`, laid out, with all of its text selected.
struct CopyHtmlRun {
  explicit CopyHtmlRun(El content) {
    ::testing::use_private_font_folder();
    // The view hands out a copy of the tree on each call; moving the tree out would leave nothing
    // for a second call.
    hooks.on_view = [c = std::make_shared<El>(std::move(content))] {
      return El{}.key("root").child(
          El{}.key("scope").selection_scope().absolute_at(10, 10).child(El(*c)));
    };
    run.emplace(hooks, testing::SceneSize{600, 400, 1.0f});
    (void)run->settle();
    Runtime& rt = run->runtime();
    const SelectionNodes nodes = selection_nodes(hit_records_of(rt));
    // ASSERT_TRUE cannot be used in a constructor, so the outcome is stored for the test to assert
    // before it compares any output.
    selected = select_all(nodes.view, rt.selection, rt.selection_tracking);
  }
  std::optional<std::string> html() {
    Runtime& rt = run->runtime();
    // The temporary from selection_nodes lives until the end of the full expression, so its view
    // stays valid during the call.
    return selection_html(selection_nodes(hit_records_of(rt)).view, rt.selection);
  }
  std::optional<std::string> text() {
    Runtime& rt = run->runtime();
    return copy_text(selection_nodes(hit_records_of(rt)).view, rt.selection, hooks.state_handle());
  }

  // Declaration order matters: app exists before the hooks built from it, and run, declared after
  // both, is destroyed before them.
  int app = 0;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(app);
  std::optional<testing::SceneRun> run;
  bool selected = false;
};

// The fragment keeps the structure the roles give: paragraphs, the joins
// inside one block, lists with their order and nesting, table rows and
// header cells, heading levels, code; a list's own bullets never appear.
TEST(CopyHtml, TheFragmentKeepsTheStructureOfWhatWasSelected) {
  struct Case {
    const char* name;
    El content;
    std::optional<std::string> html;
  };
  // Where two texts share a block, their placement picks the join: a line break when stacked, a
  // space when side by side. Texts with no common block become separate paragraphs. Heading levels
  // are held to 1 to 6, so 9 gives h6 and 0 gives h1, while a heading with no level set gives h2.
  // The array is not const because each El is moved out of its case.
  Case cases[] = {
      {"one paragraph, escaped", html_text("fish & <chips>"), "<p>fish &amp; &lt;chips&gt;</p>"},
      {"two paragraphs", html_column({html_text("one"), html_text("two")}), "<p>one</p><p>two</p>"},
      {"a line break inside a text", html_text("one\ntwo"), "<p>one<br>two</p>"},
      {"two texts of one item, one below the other",
       El{}.role("list").child(
           El{}.role("listitem").child(html_column({html_text("one"), html_text("two")}))),
       "<ul><li>one<br>two</li></ul>"},
      {"two texts of one heading side by side",
       El{}.role("heading").child(html_row({html_text("one"), html_text("two")})),
       "<h2>one two</h2>"},
      {"two items of a bulleted list",
       El{}.role("list")
           .column()
           .child(html_item("\xe2\x80\xa2", "first"))
           .child(html_item("\xe2\x80\xa2", "second")),
       "<ul><li>first</li><li>second</li></ul>"},
      {"numbered items",
       El{}.role("list").column().child(html_item("1.", "first")).child(html_item("2.", "second")),
       "<ol><li>first</li><li>second</li></ol>"},
      {"a nested list keeps the outer one open",
       El{}.role("list").child(
           El{}.role("listitem")
               .column()
               .child(html_text("outer"))
               .child(El{}.role("list").child(El{}.role("listitem").child(html_text("inner"))))),
       "<ul><li>outer<ul><li>inner</li></ul></li></ul>"},
      {"two cells of a row and one of the next",
       El{}.role("table")
           .column()
           .child(El{}.role("row")
                      .row()
                      .gap(20, 20)
                      .child(El{}.role("cell").child(html_text("a")))
                      .child(El{}.role("cell").child(html_text("b"))))
           .child(El{}.role("row").child(El{}.role("cell").child(html_text("c")))),
       "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"},
      {"header cells",
       El{}.role("table").child(El{}.role("row")
                                    .row()
                                    .gap(20, 20)
                                    .child(El{}.role("columnheader").child(html_text("x")))
                                    .child(El{}.role("rowheader").child(html_text("y")))),
       "<table><tr><th>x</th><th>y</th></tr></table>"},
      {"a heading without a level", El{}.role("heading").child(html_text("h")), "<h2>h</h2>"},
      {"level 9", El{}.role("heading").heading_level(9).child(html_text("h")), "<h6>h</h6>"},
      {"level 0", El{}.role("heading").heading_level(0).child(html_text("h")), "<h1>h</h1>"},
      {"code", html_text("x < 1").code_text(), "<pre><code>x &lt; 1</code></pre>"},
      {"a heading then a paragraph",
       html_column(
           {El{}.role("heading").heading_level(1).child(html_text("Title")), html_text("body")}),
       "<h1>Title</h1><p>body</p>"},
      {"only white space", html_column({html_text(" "), html_text("  ")}), std::nullopt},
  };
  for (Case& c : cases) {
    CopyHtmlRun r(std::move(c.content));
    ASSERT_TRUE(r.selected) << c.name;
    EXPECT_EQ(r.html(), c.html) << c.name;
  }
}

// White space alone gives no HTML while its text still copies.
TEST(CopyHtml, WhiteSpaceCopiesAsTextAlone) {
  CopyHtmlRun r(html_text("   "));
  ASSERT_TRUE(r.selected);
  EXPECT_EQ(r.html(), std::nullopt);
  // All three spaces come back untrimmed, from the same selection that gave no HTML.
  EXPECT_EQ(r.text(), "   ");
}

}  // namespace
}  // namespace tarn
