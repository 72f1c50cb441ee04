/*
 * Checks small helpers around the commit: the guards of the memo stack, the functions that drop
 * dead ids from tables, and the display texts of errors and pacing. The memo functions work on a
 * stack held outside the tests, so each memo test must leave it without the frame it began.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "tarn/memo/scope.h"
#include "tarn/runtime/commit/id_tables.h"
#include "tarn/runtime/frame/surface_stats.h"
#include "tarn/runtime/input/shortcut_error.h"

namespace tarn {
namespace {

using Ids = std::unordered_set<std::uint64_t>;

TEST(MemoGuards, AnArmedPopGuardClosesTheFrameItWasLeftWith) {
  MemoScope::begin(MemoStore{}, BuildEnvironment{});
  {
    // Disarmed, this guard leaves the frame open, which the hash below shows by still having a
    // value.
    MemoFramePopGuard kept;
    kept.disarm();
  }
  EXPECT_TRUE(memo_environment_hash().has_value());
  { MemoFramePopGuard abandoned; }
  // The armed guard has popped the frame, so no environment remains to hash.
  EXPECT_FALSE(memo_environment_hash().has_value());
  { MemoFramePopGuard on_an_empty_stack; }
  EXPECT_FALSE(memo_environment_hash().has_value());
}

TEST(MemoGuards, AKeyRestoreGuardPutsTheOuterKeyBack) {
  { MemoKeyRestoreGuard without_a_frame; }
  MemoScope::begin(MemoStore{}, BuildEnvironment{});
  memo_set_current(5);
  {
    // The guard notes the key current at its construction, 5, and puts it back at the end of the
    // block in place of 9.
    MemoKeyRestoreGuard row;
    memo_set_current(9);
  }
  EXPECT_EQ(memo_current_hash(), 5u);
  {
    MemoKeyRestoreGuard row;
    memo_set_current(9);
    // After disarm the inner key stays, so 9 survives the block.
    row.disarm();
  }
  EXPECT_EQ(memo_current_hash(), 9u);
  (void)MemoScope::finish();
}

TEST(IdTables, EntriesStayWhileASourceKnowsTheirId) {
  struct Case {
    const char* name;
    // Ids a source knows but the table lacks add nothing: with {1} and {3, 4} only entries 1 and 3
    // stay, hence 2.
    Ids first, second;
    std::size_t left;
  };
  const Case cases[] = {
      {"both empty", {}, {}, 0},
      {"in the first", {1, 2}, {}, 2},
      {"in the second", {}, {3}, 1},
      {"in either", {1}, {3, 4}, 2},
  };
  for (const Case& c : cases) {
    std::unordered_map<std::uint64_t, std::string> table = {{1, "a"}, {2, "b"}, {3, "c"}};
    EXPECT_EQ(commit::keep_ids_in_either(table, c.first, c.second), c.left) << c.name;
    for (const auto& [id, value] : table)
      EXPECT_TRUE(c.first.contains(id) || c.second.contains(id)) << c.name;
  }
  Ids set = {1, 2, 3, 4};
  // The call takes several sources at once; 1, 2 and 4 each appear in one of them, 3 in none, so
  // three ids are left.
  EXPECT_EQ(commit::keep_live_ids(set, Ids{1}, Ids{2}, Ids{}, Ids{4}), 3u);
  EXPECT_FALSE(set.contains(3));
}

TEST(DisplayTexts, ShortcutErrorsAndPacing) {
  using Kind = ShortcutError::Kind;
  // Only the invalid accelerator and the backend error print their detail string; the other kinds
  // have fixed texts.
  const std::pair<ShortcutError, std::string_view> errors[] = {
      {{Kind::AlreadyRegistered, ""}, "shortcut is already registered"},
      {{Kind::Unsupported, ""}, "global shortcuts are unsupported in this desktop session"},
      {{Kind::InvalidAccelerator, "ctrl+"}, "invalid accelerator: ctrl+"},
      {{Kind::AppNotRunning, ""}, "the shortcut's app is not running"},
      {{Kind::UnknownRegistration, ""}, "unknown shortcut registration"},
      {{Kind::PermissionDeclined, ""}, "shortcut permission was declined"},
      {{Kind::Backend, "no portal"}, "shortcut backend: no portal"},
  };
  for (const auto& [error, text] : errors)
    EXPECT_EQ(shortcut_error_text(error), text);
  EXPECT_EQ(pacing_text(Pacing{PacingKind::DisplayLinkFailed, -5}), "display link failed (-5)");
}

}  // namespace
}  // namespace tarn
