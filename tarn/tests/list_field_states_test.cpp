// The text fields of virtual-list rows that the window leaves out: the
// active one keeps its state, and focus, by its path while its row is not
// mounted, in real frames that scroll the list and build the view again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/rc.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/focus_decision.h"
#include "tarn/runtime/commit/list_measure.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

// View state with a single buffer, which only the field of row 3 is tied to. A change of
// buffer.focused therefore tells about that field alone.
struct Notes {
  EditBuffer buffer;
};

// A thousand rows of 24 points make 24000 points of content, of which the 240-point container
// shows ten rows. Row 3 covers 72 to 96, so it is in view at the start.
constexpr std::uint64_t kRows = 1000;
constexpr float kRowHeight = 24.0f;
constexpr std::uint64_t kActiveRow = 3;

// A row holding one text field; the field of row 3 asks for focus.
El field_row(std::uint64_t i, const base::Rc<EditorIdentity>& editor) {
  El field = El{}.key("field")
                 .width(Dimension::points(100))
                 .height(Dimension::points(20))
                 .flex_shrink(0.0f);
  field.semantics_mut().edit_field.emplace();
  field = std::move(field).field_editor(editor, i == kActiveRow);
  // The other fields get an editor but no buffer, so moving focus to them would leave no trace in
  // Notes.
  if (i == kActiveRow)
    field = std::move(field).field_buffer([](Notes& n) -> EditBuffer& { return n.buffer; });
  return El{}
      .width(Dimension::points(200))
      .height(Dimension::points(kRowHeight))
      .flex_shrink(0.0f)
      .child(std::move(field));
}

// Used by the index builder and for rows given as children, so a row has the same path in both
// modes and the test can share its expectations.
std::string row_key(std::uint64_t i) {
  return "row-" + std::to_string(i);
}

// A 240-point scroll container "list" over the virtual list "rows", whose
// rows its builder makes or the view gives as children.
struct FieldRows {
  // The editors are made once and kept for the whole scene. Each build then hands row i the same
  // identity, which is what lets the test compare pointers after the row has gone.
  explicit FieldRows(bool built_by_index) : by_index(built_by_index) {
    for (std::uint64_t i = 0; i < kRows; ++i)
      editors.push_back(base::Rc<EditorIdentity>::make());
    hooks.on_view = [this] { return view(); };
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = 600});
  }

  El view() const {
    El rows = El{}.key("rows").column().virtualize().growth(GrowthSpec{});
    // With an index the list asks for rows through the callback, which holds this, so the object
    // must not move. Without one, each build of the view creates all thousand rows.
    if (by_index) {
      rows = std::move(rows).virtual_rows(
          kRows, [this](std::uint64_t i) { return field_row(i, editors[i]); }, row_key, true);
    } else {
      for (std::uint64_t i = 0; i < kRows; ++i)
        rows = std::move(rows).child(field_row(i, editors[i]).key(row_key(i)));
    }
    return El{}.column().child(El{}.key("list")
                                   .column()
                                   .height(Dimension::points(240))
                                   .flex_shrink(0.0f)
                                   .scroll_vertical()
                                   .clip()
                                   .child(std::move(rows)));
  }

  Runtime& rt() { return run->runtime(); }
  // Writes the offset straight into the container's scroll state, without wheel input, and runs a
  // frame so that the list can pick its rows again. The container has to be mounted and to have a
  // scroll state already.
  void scroll_to(double y) {
    rt().scroll.states.find(rt().tree.nodes[test::node_index(rt(), "list")].node_id)->y = y;
    run->frame(0.0);
  }
  // Looks for the row's key among the nodes of the current tree; a row outside the window has no
  // node there.
  [[nodiscard]] bool mounted(std::string_view key) {
    for (const RetainedNode& n : rt().tree.nodes)
      if (n.key == key) return true;
    return false;
  }
  [[nodiscard]] std::string focused() {
    return rt().focus_state.focus.focused_key.value_or("(none)");
  }

  // Moves focus as input does, telling the fields' buffers.
  void focus(std::optional<std::string> path) {
    FocusApp app{hooks, rt().pending};
    focus_set(focus_records(rt()), app, std::move(path), false);
  }

  bool by_index;
  Notes state;
  std::vector<base::Rc<EditorIdentity>> editors;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  std::optional<testing::SceneRun> run;
};

TEST(ListFieldStates, AFocusedFieldRowScrolledOutOfTheWindowKeepsFocusByItsPath) {
  for (const bool by_index : {true, false}) {
    SCOPED_TRACE(by_index ? "rows built from an index" : "rows given as children");
    FieldRows f(by_index);
    // No input has happened yet: row 3 has focus because its field asked for it when it was first
    // built.
    const std::string path = f.focused();
    ASSERT_TRUE(path.ends_with("/rows/row-3/field")) << path;
    EXPECT_TRUE(f.rt().focus_state.editor_registry.empty()) << "a mounted field is in the tree";

    // 400 rows of 24 points is an offset of 9600, which puts rows 400 to 409 in view and row 3 far
    // above them.
    f.scroll_to(kRowHeight * 400.0);
    ASSERT_FALSE(f.mounted(row_key(kActiveRow)));
    EXPECT_EQ(f.focused(), path) << "the scroll keeps focus on the field left out";
    // The other rows that were in view at the start have left the window too, but their fields did
    // not ask for focus and are not kept.
    ASSERT_EQ(f.rt().focus_state.editor_registry.size(), 1u) << "only the active field";
    EXPECT_EQ(f.rt().focus_state.editor_registry.begin()->first, path);
    const EditField& kept = f.rt().focus_state.editor_registry.begin()->second;
    ASSERT_TRUE(kept.editor);
    // Compares addresses, so an equal but newly made editor would not pass.
    EXPECT_EQ(kept.editor->get(), f.editors[kActiveRow].get()) << "the row's own editor";
    EXPECT_TRUE(f.rt().focus_state.vanished_editors.empty()) << "a field left out is still there";
    f.focus(path);
    EXPECT_TRUE(f.state.buffer.focused) << "the buffer behind the field left out hears of focus";
    f.focus(std::nullopt);
    EXPECT_FALSE(f.state.buffer.focused);
    // Focus is put back because the full build below has to start with the absent field holding
    // it.
    f.focus(path);

    // A build of the whole view while the row is still out of the window.
    f.rt().commit.dirty = 1;
    f.run->frame(0.0);
    ASSERT_FALSE(f.mounted(row_key(kActiveRow)));
    EXPECT_EQ(f.focused(), path) << "a full build keeps it too";

    f.scroll_to(0.0);
    ASSERT_TRUE(f.mounted(row_key(kActiveRow)));
    EXPECT_EQ(f.focused(), path) << "the row is back with focus on its field";
    // Once the row is mounted, the tree holds its field again and the copy in the registry is
    // gone. A field is thus found in one of the two places, not in both.
    EXPECT_TRUE(f.rt().focus_state.editor_registry.empty());
  }
}

// Without a key the field's step in a path is its number among its parent's children, such as #0.
El field_el(std::optional<std::string> key, bool active) {
  El e;
  if (key) e = std::move(e).key(std::move(*key));
  e.semantics_mut().edit_field.emplace();
  e.semantics_mut().edit_field->active = active ? 1 : 0;
  return e;
}

// The paths a record of `row` (row 7 of "list") leaves, with whether each
// copy still asks for focus.
std::vector<std::pair<std::string, bool>> recorded(const El& row) {
  FieldStateTable table;
  // An entry for the same row from before the record. It is erased after the call, so the result
  // lists only what the record itself wrote.
  table["list/row-7/old"] = EditField{};
  commit::record_field_states(row, "list", 7, false, table);
  table.erase("list/row-7/old");
  std::vector<std::pair<std::string, bool>> out;
  // The result follows the table's own order, by path, and the expected lists are written that
  // way: a step starting with # comes before one starting with a letter.
  for (const auto& [path, field] : table)
    out.emplace_back(path, field.active != 0);
  return out;
}

TEST(ListFieldStates, RecordingKeepsActiveFieldsByPath) {
  using Paths = std::vector<std::pair<std::string, bool>>;
  El passing_down = El{}.key("row-7").child(field_el("name", true));
  // Fields below an element with this flag are still recorded, but their copy no longer asks for
  // focus.
  passing_down.flags |= El::kInherited9;
  El memoised = El{}.key("row-7").child(field_el(std::nullopt, true));
  // The memo holds two children, which take #0 and #1, so the element's own child becomes #2. The
  // memo's second child has no field and therefore leaves no entry, only a gap in the numbers.
  memoised.memo = base::Rc<MemoRecord>::make(
      MemoRecord{El{}.child(field_el(std::nullopt, true)).child(El{}), 1, 1, 1});
  struct Case {
    const char* name;
    El row;
    Paths want;
  };
  // Added one at a time so that the prepared rows can be moved in; a braced list would copy each
  // case.
  std::vector<Case> cases;
  // The unkeyed container is the second child, so #1, and its field is the first inside it, so #0.
  // The field with a key uses that instead of its number.
  cases.push_back({"keyed and unkeyed fields",
                   El{}.key("row-7")
                       .child(field_el("name", true))
                       .child(El{}.child(field_el(std::nullopt, true))),
                   {{"list/row-7/#1/#0", true}, {"list/row-7/name", true}}});
  cases.push_back({"a field that asks for no focus is left out",
                   El{}.key("row-7").child(field_el("name", false)).child(field_el("notes", true)),
                   {{"list/row-7/notes", true}}});
  // Here the row is itself the field and has no key, so the index 7 passed to the record names it.
  cases.push_back(
      {"an unkeyed row by its index", field_el(std::nullopt, true), {{"list/#7", true}}});
  cases.push_back({"below an element passing its state down",
                   std::move(passing_down),
                   {{"list/row-7/name", false}}});
  cases.push_back({"the memo's children are numbered first",
                   std::move(memoised),
                   {{"list/row-7/#0", true}, {"list/row-7/#2", true}}});
  for (const Case& c : cases)
    EXPECT_EQ(recorded(c.row), c.want) << c.name;
}

// Sets nothing but the active mark, which is enough for the focus rules. A path given twice would
// keep the last value.
FieldStateTable registry_of(std::vector<std::pair<std::string, bool>> fields) {
  FieldStateTable table;
  for (auto& [path, active] : fields)
    table[path].active = active ? 1 : 0;
  return table;
}

// The focus rules over fields built but not mounted: the field holding
// focus keeps it while active, one that newly asks takes it, and without
// focus the first active one by path does.
TEST(ListFieldStates, FocusReadsTheRegistryAsItReadsTheTree) {
  const std::string a = "list/rows/row-3/field";
  const std::string b = "list/rows/row-9/field";
  // Paths are compared as text, so row-10 comes before row-9 because 1 sorts before 9. Where the
  // smallest path wins, that is row-10, although it is further down the list.
  const std::string c10 = "list/rows/row-10/field";
  struct Case {
    const char* name;
    FieldStateTable before;
    FieldStateTable after;
    std::optional<std::string> focused;
    std::optional<std::string> want;
  };
  // What counts as newly asking is the difference between the two tables. Field b takes focus from
  // a when it is active only after the build, and leaves it alone when it was active before as
  // well.
  const std::vector<Case> cases = {
      {"the focused field stays focused", registry_of({{a, true}}), registry_of({{a, true}}), a, a},
      {"an inactive one gives focus up", registry_of({{a, true}}), registry_of({{a, false}}), a,
       std::nullopt},
      {"a field newly active takes it", registry_of({{a, true}}),
       registry_of({{a, true}, {b, true}}), a, b},
      {"one active before leaves it", registry_of({{a, true}, {b, true}}),
       registry_of({{a, true}, {b, true}}), a, a},
      {"without focus the smallest path", FieldStateTable{}, registry_of({{b, true}, {c10, true}}),
       std::nullopt, c10},
      {"and so for fields active before", registry_of({{b, true}, {c10, true}}),
       registry_of({{b, true}, {c10, true}}), std::nullopt, c10},
  };
  for (const Case& c : cases) {
    // The inputs about the mounted tree keep their defaults, so the decision rests on the two
    // registries. Both are passed as pointers into the case, which outlives the call.
    commit::FocusInputs in;
    if (c.focused) in.focused = *c.focused;
    in.old_registry = &c.before;
    in.registry = &c.after;
    EXPECT_EQ(commit::decide_focus(in).target, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarn
