/*
 * Commits small element trees to a Runtime and checks which element holds focus afterwards. The
 * removal tests go through one helper: commit a tree, put focus on an element, commit the tree
 * without it and read back where focus landed. Views capture local flags and handles by reference,
 * so changing one of these between two commits is what changes the tree. Focus is stored as a
 * node's path while the expectations name keys, so helpers translate between the two by walking
 * the nodes of the committed tree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::commit;
using test::FnView;
using test::make_runtime;

// The default size gives a box a visible area without the caller asking for it. Size matters here:
// the first-build test hides a field by setting its width to zero.
El box(std::string key, float w = 10, float h = 10) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

El focusable(std::string key) {
  return box(std::move(key)).focusable(true);
}

// The reference points into `el`, so callers write through it before they move the element into a
// parent.
Behaviour& behaviour(El& el) {
  return el.semantics_mut().behaviour_mut();
}

// Answers the first match in node order, or null when no node has the key. Several callers
// dereference the result directly, so their key has to be in the tree just committed. The pointer
// goes into `rt.tree.nodes`; use it before the next commit.
const RetainedNode* node_with_key(const Runtime& rt, std::string_view key) {
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.key == key) return &n;
  return nullptr;
}

// Commits the view with `gone` present and focus on `focused`, then
// without it; answers the key of the element focus lands on.
std::optional<std::string> focus_after_removal(const std::function<El(bool with)>& build,
                                               std::string_view focused,
                                               const std::function<void(Runtime&)>& before = {}) {
  auto rt = make_runtime(400, 300);
  bool with = true;
  // `with` is read by reference each time the view is built, so the assignment further down is all
  // that differs between the two commits.
  FnView view([&] { return build(with); });
  commit(*rt, view);
  // The path is copied into a string of its own, so the call does not depend on storage inside the
  // node list.
  focus_set(focus_move_records(*rt), std::string(node_with_key(*rt, focused)->path), 1);
  // Runs between the two commits, while the tree still holds the element that is about to go. Node
  // indices taken here therefore belong to the old tree.
  if (before) before(*rt);
  with = false;
  commit(*rt, view);
  // No focus is an outcome of its own, and the modal test expects it.
  if (!rt->focus_state.focus.focused_key) return std::nullopt;
  for (const RetainedNode& n : rt->tree.nodes)
    if (n.path == *rt->focus_state.focus.focused_key) return n.key;
  // A focused path that matches no node gets its own text, so a stale path fails the comparison
  // instead of passing for "no focus".
  return "(no node)";
}

// A dialog holds a zero-size marker naming the element that opened it;
// the nearest successor of its content would be "between".
El with_dialog(bool with, El opener, std::string_view focused_inside) {
  // The opener and "between" are in both trees and come before the dialog, so removing the dialog
  // leaves them as they were.
  El root = box("root", 400, 300).child(std::move(opener)).child(focusable("between"));
  if (!with) return root;
  El marker = box("marker", 0, 0);
  // The opener is named by key. The marker sits inside the dialog and leaves with it, so the
  // second tree no longer holds this name.
  behaviour(marker).focus_return = "opener";
  // The second button's key varies with the case, but no expectation reads it; it is there as one
  // more focusable that vanishes with the dialog.
  El dialog = box("dialog", 200, 100)
                  .child(std::move(marker))
                  .child(focusable("ok"))
                  .child(focusable(std::string(focused_inside == "ok" ? "cancel" : "other")));
  return std::move(root).child(std::move(dialog));
}

TEST(CommitFocusRules, AVanishedDialogReturnsFocusToItsOpener) {
  const auto leaf = [] { return focusable("opener"); };
  const auto container = [] {
    // "plain" precedes "target" in the opener, so landing on "target" shows that a focus target
    // outranks tree order.
    El target = focusable("target");
    behaviour(target).focus_target = 1;
    return box("opener", 100, 50).child(focusable("plain")).child(std::move(target));
  };
  const auto plain_container = [] {
    // The label comes first and was not made focusable, so the search has to pass over it to reach
    // "plain".
    return box("opener", 100, 50).child(box("label")).child(focusable("plain"));
  };
  struct Case {
    const char* name;
    std::function<El()> opener;
    const char* focused;
    std::optional<std::string> want;
  };
  // In the last case focus starts outside the dialog. The marker vanishes there too, yet focus
  // must not jump to the opener.
  const std::vector<Case> cases = {
      {"to the opener", leaf, "ok", "opener"},
      {"to the opener's focus target", container, "ok", "target"},
      {"to the opener's first focusable", plain_container, "ok", "plain"},
      {"focus outside the dialog stays", leaf, "between", "between"},
  };
  for (const Case& c : cases) {
    const std::string focused = c.focused;
    EXPECT_EQ(focus_after_removal([&](bool with) { return with_dialog(with, c.opener(), focused); },
                                  focused),
              c.want)
        << c.name;
  }
}

TEST(CommitFocusRules, ASuccessorInsideTheScopeComesFirstThenOneTabReaches) {
  // scope { group { lost, nested scope { inner } }, after }; the lost node
  // is off the Tab order, so only the scope pass can pass "inner" over.
  const auto scoped = [](bool with, bool scope) {
    El nested = box("nested", 50, 50).child(focusable("inner"));
    // Switching both scopes off in the same tree is the control. It shows that "inner" is the
    // nearer candidate, and that the nested scope alone makes the search go on to "after".
    behaviour(nested).focus_scope = scope ? 1 : 0;
    El lost = focusable("lost");
    behaviour(lost).tab_index = -1;
    El group = box("group", 100, 100);
    // "lost" goes in before its sibling, so the elements that could take over focus all come after
    // it in tree order.
    if (with) group = std::move(group).child(std::move(lost));
    group = std::move(group).child(std::move(nested));
    El outer = box("scope", 300, 200).child(std::move(group)).child(focusable("after"));
    behaviour(outer).focus_scope = scope ? 1 : 0;
    return box("root", 400, 300).child(std::move(outer));
  };
  // group { lost, skipped (tab -1), reached }
  const auto tabbed = [](bool with, std::int32_t lost_tab) {
    // With a tab index of 0 the lost node was a Tab stop, so its successor must be one too and
    // "skipped" is passed over for "reached". With -1 that condition falls away and the next
    // focusable, "skipped", takes focus.
    El lost = focusable("lost");
    behaviour(lost).tab_index = lost_tab;
    El skipped = focusable("skipped");
    behaviour(skipped).tab_index = -1;
    El group = box("group", 100, 100);
    if (with) group = std::move(group).child(std::move(lost));
    return box("root", 400, 300)
        .child(std::move(group).child(std::move(skipped)).child(focusable("reached")));
  };
  struct Case {
    const char* name;
    std::function<El(bool)> build;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"inside its own scope", [&](bool w) { return scoped(w, true); }, "after"},
      {"no scopes: the nearest", [&](bool w) { return scoped(w, false); }, "inner"},
      {"Tab order", [&](bool w) { return tabbed(w, 0); }, "reached"},
      {"the lost node off the Tab order", [&](bool w) { return tabbed(w, -1); }, "skipped"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(focus_after_removal(c.build, "lost"), c.want) << c.name;
}

TEST(CommitFocusRules, FocusLostInsideATrappingModalIsLeftToTheModalStep) {
  const auto build = [](bool with) {
    El dialog = box("dialog", 200, 100).child(focusable("stay"));
    if (with) dialog = std::move(dialog).child(focusable("lost"));
    return box("root", 400, 300).child(std::move(dialog));
  };
  const auto trap = [](Runtime& rt) {
    const RetainedNode* dialog = node_with_key(rt, "dialog");
    // `dialog` points into the node array, so its distance from the start is its index, which is
    // the form the trap root takes.
    const auto root = static_cast<std::uint32_t>(dialog - rt.tree.nodes.data());
    rt.modal.trap_root = root;
    rt.modal.mask = std::vector<std::uint8_t>(rt.tree.nodes.size(), 0);
    // The mask has one byte per node. Marking from the dialog to the end covers the dialog and its
    // content and nothing else, because the dialog is the root's last child.
    for (std::uint32_t i = root; i < rt.tree.nodes.size(); ++i)
      (*rt.modal.mask)[i] = 1;
  };
  // The control for the next line: a successor does exist, so the missing focus there comes from
  // the trap and not from a lack of candidates.
  EXPECT_EQ(focus_after_removal(build, "lost"), "stay") << "without a trap: the successor";
  EXPECT_EQ(focus_after_removal(build, "lost", trap), std::nullopt);
}

TEST(CommitFocusRules, AKeptRequestWaitsForItsElement) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"kept until taken", 1, "late"},
      {"once", 0, std::nullopt},
      {"for the modal step", 2, std::nullopt},
  };
  // The view is committed twice without "late" and once with it. A request that survived just one
  // commit would be gone by the time its element appears.
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    bool built = false;
    FnView view([&] {
      El root = box("root", 400, 300).child(focusable("early"));
      if (built) root = std::move(root).child(focusable("late"));
      return root;
    });
    rt->focus_state.pending_focus_request = FocusRequest{"late", 1, c.mode};
    commit(*rt, view);
    // "early" is focusable and present, but an unmet request must not fall back to it.
    EXPECT_FALSE(rt->focus_state.focus.focused_key) << c.name;
    commit(*rt, view);
    built = true;
    commit(*rt, view);
    std::optional<std::string> got;
    // The lookup of "late" is dereferenced after the check for focus, and the third commit has
    // built that element by then.
    if (rt->focus_state.focus.focused_key &&
        *rt->focus_state.focus.focused_key == node_with_key(*rt, "late")->path)
      got = "late";
    EXPECT_EQ(got, c.want) << c.name;
    // Nothing is left waiting in any mode: the kept request was used up by taking focus, and the
    // other two were not kept.
    EXPECT_FALSE(rt->focus_state.deferred_focus_request) << c.name;
  }
}

// A text field of the given editor; `active` asks for focus.
El field(std::string key, const base::Rc<EditorIdentity>& editor, bool active) {
  El e = box(std::move(key), 100, 20);
  e.semantics_mut().edit_field.emplace();
  return std::move(e).field_editor(editor, active);
}

// The key of the element that holds focus.
std::optional<std::string> focused_key(const Runtime& rt) {
  if (!rt.focus_state.focus.focused_key) return std::nullopt;
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.path == *rt.focus_state.focus.focused_key) return n.key;
  return "(no node)";
}

// Two commits: the first with `before` and focus put on `focused`, the
// second with `after`; each names the fields present and active.
TEST(CommitFocusRules, ActiveFieldsTakeFocus) {
  // A flag rather than the request itself: g++ 12 at -O2 takes an optional
  // inside this table for uninitialised.
  struct Fields {
    bool a_active;
    bool with_button;
    // When set, a focus request for the button is placed just before the second commit.
    bool request_button;
  };
  struct Case {
    const char* name;
    Fields before;
    std::string focused;
    Fields after;
    std::optional<std::string> want;
  };
  // "b" stands before "a" in the tree and is inactive throughout. So "a" as a result cannot come
  // from tree order, and "b" wins in the last case because it is the successor of the vanished
  // button.
  const std::vector<Case> cases = {
      {"a field made active takes focus from a button",
       {false, true, false},
       "button",
       {true, true, false},
       "a"},
      {"a field that stays active leaves focus where it is",
       {true, true, false},
       "button",
       {true, true, false},
       "button"},
      {"a newly active field wins over a request",
       {false, true, false},
       "b",
       {true, true, true},
       "a"},
      {"an inactive field does not take focus",
       {false, true, false},
       "button",
       {false, true, false},
       "button"},
      {"the first active field before a successor",
       {true, true, false},
       "button",
       {true, false, false},
       "a"},
      {"without an active field the successor",
       {false, true, false},
       "button",
       {false, false, false},
       "b"},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    // The editors are made outside the view so that both commits give a field the same identity. A
    // fresh editor per build would make an active field look new each time.
    const auto a_editor = base::Rc<EditorIdentity>::make();
    const auto b_editor = base::Rc<EditorIdentity>::make();
    Fields fields = c.before;
    FnView view([&] {
      El root = box("root", 400, 300);
      if (fields.with_button) root = std::move(root).child(focusable("button"));
      return std::move(root)
          .child(field("b", b_editor, false))
          .child(field("a", a_editor, fields.a_active));
    });
    commit(*rt, view);
    // Overrides whatever the first commit chose. Where "a" is active from the start this puts
    // focus back on the button, so the second commit can show that staying active takes nothing.
    focus_set(focus_move_records(*rt), std::string(node_with_key(*rt, c.focused)->path), 1);
    fields = c.after;
    // Clears any request still pending, so the second commit sees the table's request or none.
    rt->focus_state.pending_focus_request.reset();
    if (c.after.request_button)
      rt->focus_state.pending_focus_request = FocusRequest{"button", 1, 0};
    commit(*rt, view);
    EXPECT_EQ(focused_key(*rt), c.want) << c.name;
  }
}

// A first build makes every node, and its flatten lists the fields as it
// goes: the list is the new nodes' fields in tree order, whatever their
// depth, and the first shown active one takes focus.
TEST(CommitFocusRules, AFirstBuildListsItsFieldsInTreeOrder) {
  struct Case {
    const char* name;
    bool a_active;
    bool a_shown;
    bool b_active;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"no field active", false, true, false, std::nullopt},
      {"the first active field", true, true, true, "a"},
      {"a hidden active field passed over", true, false, true, "b"},
      {"a field deeper and later in the tree", false, true, true, "b"},
  };
  for (const Case& c : cases) {
    const auto a_editor = base::Rc<EditorIdentity>::make();
    const auto b_editor = base::Rc<EditorIdentity>::make();
    FnView view([&] {
      El a = field("a", a_editor, c.a_active);
      // Zero width hides the field but leaves it in the tree.
      if (!c.a_shown) a = std::move(a).width(Dimension::points(0));
      return box("root", 400, 300)
          .child(box("left", 200, 100).child(std::move(a)))
          .child(box("right", 200, 100)
                     .child(focusable("button"))
                     .child(box("inner", 200, 50).child(field("b", b_editor, c.b_active))));
    });
    // Builds on a runtime of its own so the raw output can be read. The focus check below uses
    // another fresh runtime, so its commit is a first build as well.
    auto built = make_runtime(400, 300);
    CommitOutput out;
    built->build_and_measure(out, view);
    std::vector<std::uint32_t> walked;
    for (std::uint32_t i = 0; i < out.nodes.size(); ++i)
      if (holds_edit_field(out.nodes[i])) walked.push_back(i);
    // Both fields must be listed even in the case that hides "a": a hidden field is passed over
    // when focus is chosen, not left out of the list.
    ASSERT_EQ(walked.size(), 2u) << c.name;
    // `edit_fields` is optional, and comparing it with a filled optional makes an unset list fail
    // too.
    EXPECT_EQ(out.edit_fields, std::optional(walked)) << c.name;
    auto rt = make_runtime(400, 300);
    commit(*rt, view);
    EXPECT_EQ(focused_key(*rt), c.want) << c.name;
  }
}

// An active field that left the tree and comes back with the same editor
// does not take focus from another active field; a new editor does.
TEST(CommitFocusRules, AVanishedEditorComingBackLeavesFocusAlone) {
  auto rt = make_runtime(400, 300);
  const auto b_editor = base::Rc<EditorIdentity>::make();
  std::optional<base::Rc<EditorIdentity>> a = base::Rc<EditorIdentity>::make();
  FnView view([&] {
    // Both fields are active at the first commit; "b" comes first in the tree and so gets focus.
    El root = box("root", 400, 300).child(field("b", b_editor, true));
    if (a) root = std::move(root).child(field("a", *a, true));
    return root;
  });
  // Until its exit ends, a leaving field keeps its path in the old tree.
  const auto remove_a = [&] {
    // Empties `a`, which takes the field out of the view, and hands its editor to the caller. As
    // long as the caller keeps that handle, the editor outlives its field.
    std::optional<base::Rc<EditorIdentity>> gone = std::exchange(a, std::nullopt);
    commit(*rt, view);
    test::advance(*rt, 1.0);
    commit(*rt, view);
    commit(*rt, view);
    return gone;
  };
  commit(*rt, view);
  ASSERT_EQ(focused_key(*rt), "b");
  std::optional<base::Rc<EditorIdentity>> away = remove_a();
  EXPECT_EQ(rt->focus_state.vanished_editors.size(), 1u);
  EXPECT_EQ(focused_key(*rt), "b");

  // A copy: `away` keeps its own handle, so the first editor is still alive after `a` is emptied
  // again.
  a = away;
  commit(*rt, view);
  EXPECT_EQ(focused_key(*rt), "b") << "the same editor came back";

  // The returned handle is dropped on purpose; `away` still holds the same editor.
  remove_a();
  a = base::Rc<EditorIdentity>::make();
  commit(*rt, view);
  EXPECT_EQ(focused_key(*rt), "a") << "a new editor is a new field";

  // Lets go of the test's last handle to the first editor. The list of vanished editors must then
  // drop its entry at the next commit, so it does not grow with editors nobody holds.
  away.reset();
  commit(*rt, view);
  EXPECT_TRUE(rt->focus_state.vanished_editors.empty()) << "the first editor was let go";
}

}  // namespace
}  // namespace tarn
