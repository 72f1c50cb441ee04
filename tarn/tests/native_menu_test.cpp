/*
 * Checks the rules for describing, finding and activating native menu entries, with no real menu
 * involved. The first tests hand entry lists straight to validation and lookup. The later ones
 * install a handle over a shared state, through a fixture that queues the handle's jobs and keeps
 * its log lines. They edit the shared description by hand, then call the handle, and run the
 * queued jobs themselves, which lets a test change the state between an activation and its
 * handler.
 */
#include "tarn/native_menu/native_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarn/states/handler_cx.h"

namespace tarn {
namespace {

NativeMenuEntry item(std::string id, std::string title, bool enabled = true) {
  return NativeMenuEntry{std::move(id), std::move(title), NativeMenuPlace::Application, enabled,
                         false};
}

// The final flag exempts it from the id and title rules: with both empty, an ordinary entry would
// be refused, and two separators would share the id "".
NativeMenuEntry separator() {
  return NativeMenuEntry{"", "", NativeMenuPlace::Application, true, true};
}

TEST(NativeMenuValidate, ReportsTheFirstFault) {
  struct Case {
    const char* what;
    std::vector<NativeMenuEntry> entries;
    std::string error;  // empty: valid
  };
  // A menu title is optional, so only one that is set and blank is a fault. U+3000 is the
  // ideographic space: white space here means more than the ASCII kind.
  NativeMenuEntry untitled_menu = item("a", "A");
  untitled_menu.menu = std::string(" \u3000");
  const Case cases[] = {
      {"nothing", {}, ""},
      {"ids differ by their spaces", {item("a", "A"), item(" a", "B")}, ""},
      {"separators never collide", {separator(), separator(), item("a", "A")}, ""},
      {"an id of spaces", {item("  ", "A")}, "empty id or title"},
      {"an empty title", {item("a", "")}, "empty id or title"},
      {"a repeated id", {item("a", "A"), item("a", "B")}, "duplicate id a"},
      {"a menu title of white space", {untitled_menu}, "empty menu title"},
  };
  for (const Case& c : cases) {
    const base::Result<void> r = native_menu_validate(c.entries);
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.what;
  }
}

TEST(NativeMenuFind, ByIdThenByAUniqueTitleAndOnlyWhileEnabled) {
  const std::vector<NativeMenuEntry> entries = {item("open", "Open"), item("a", "Same"),
                                                item("b", "Same"), item("off", "Off", false)};
  // The answer is an index into the list. "Same" titles entries 1 and 2, so the title finds
  // neither, while the id "b" still gives 2. A disabled entry is not found even by its id.
  EXPECT_EQ(native_menu_find(entries, NativeMenuOwner::Running, "open"), 0u);
  EXPECT_EQ(native_menu_find(entries, NativeMenuOwner::Running, "Open"), 0u);
  EXPECT_EQ(native_menu_find(entries, NativeMenuOwner::Running, "b"), 2u);
  EXPECT_EQ(native_menu_find(entries, NativeMenuOwner::Running, "Same"), std::nullopt);
  EXPECT_EQ(native_menu_find(entries, NativeMenuOwner::Running, "off"), std::nullopt);
  EXPECT_EQ(native_menu_find(entries, NativeMenuOwner::Ended, "open"), std::nullopt);
}

struct Installed {
  std::shared_ptr<NativeMenuShared> shared = std::make_shared<NativeMenuShared>();
  std::vector<NativeMenuJob> jobs;
  std::vector<std::string> lines;

  NativeMenuHandle install() {
    // Both callbacks capture this, so the fixture must stay in place and outlive the handle; the
    // tests declare the handle after it for that reason.
    return native_menu_install(
        shared, [this](NativeMenuJob job) { jobs.push_back(std::move(job)); },
        [this](std::string_view line) { lines.emplace_back(line); });
  }
  void describe(std::vector<NativeMenuEntry> entries) {
    const std::scoped_lock lock(shared->mutex);
    shared->state.entries = std::move(entries);
    // The version rises under the same lock that replaces the entries. Without the increase, a
    // sync would take the new entries for ones already reported.
    ++shared->state.version;
  }
};

TEST(NativeMenuHandle, ReportsOncePerVersion) {
  Installed m;
  NativeMenuHandle handle = m.install();
  EXPECT_TRUE(handle.synced());
  EXPECT_TRUE(m.lines.empty()) << "an empty description says nothing";
  // Two descriptions before one sync give a single line: only the version found at the sync is
  // reported, and the second sync finds nothing new.
  m.describe({item("a", "A")});
  m.describe({item("a", "A"), item("b", "B")});
  handle.sync();
  handle.sync();
  EXPECT_EQ(m.lines,
            (std::vector<std::string>{"tarn: native menus are unsupported on this platform"}));
  m.describe({item("a", "A"), item("a", "B")});
  handle.sync();
  EXPECT_EQ(m.lines.back(), "tarn: invalid menu: duplicate id a");
  EXPECT_EQ(m.shared->state.errors.size(), 2u);
}

TEST(NativeMenuHandle, AnInvalidDescriptionIsClearedAtInstall) {
  Installed m;
  // Described before the install, so the install itself meets the fault, with no sync needed.
  m.describe({item("", "A")});
  NativeMenuHandle handle = m.install();
  EXPECT_TRUE(m.shared->state.entries.empty());
  EXPECT_EQ(m.shared->state.generation, 1u);
  ASSERT_EQ(m.shared->state.errors.size(), 1u);
  EXPECT_EQ(native_menu_error_text(m.shared->state.errors[0]), "invalid menu: empty id or title");
}

TEST(NativeMenuHandle, ActivationRunsTheHandlerOfTheCurrentVersionOnly) {
  Installed m;
  NativeMenuHandle handle = m.install();
  m.describe({item("save", "Save")});
  int runs = 0;
  {
    const std::scoped_lock lock(m.shared->handlers_mutex);
    m.shared->table = {m.shared->state.generation,
                       {[&runs](const StatesView&, HandlerCx&) { ++runs; }}};
  }
  // The first argument is the generation the menu was built from, the second an id or a title.
  // Even the call with the old generation 0 queues a job: the generation is compared when the job
  // runs, which gives three jobs but two runs.
  handle.activation()(1, "save");
  handle.activation()(0, "save");
  handle.activation()(1, "Save");
  ASSERT_EQ(m.jobs.size(), 3u);
  HandlerCx cx;
  for (NativeMenuJob& job : m.jobs)
    job(StatesView{}, cx);
  EXPECT_EQ(runs, 2) << "an old version does nothing";
  m.jobs.clear();
  // Queued while the handle lives but run after it is destroyed at the end of the next block, so
  // the job has to look at the owner again when it runs.
  handle.activation()(1, "save");
  { NativeMenuHandle gone = std::move(handle); }
  EXPECT_EQ(m.shared->state.owner, NativeMenuOwner::Ended);
  for (NativeMenuJob& job : m.jobs)
    job(StatesView{}, cx);
  EXPECT_EQ(runs, 2) << "nothing after the application ended";
}

}  // namespace
}  // namespace tarn
