/*
 * Builds element levels from lists of key strings and checks how repeated sibling keys are found,
 * renamed and reported. keys_unique answers for a level, while check_sibling_keys returns a
 * KeyWarning for a repeat and renames the later child in place, so the tests read the element
 * again through keys_of afterwards. The second suite hands KeyWarning lists to
 * warn_duplicate_keys, which writes to a stream, and to collect_warning_texts, which appends to a
 * vector. Warned keys are remembered between calls, so the stream tests use key names of their
 * own.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/commit/sibling_keys.h"
#include "tarn/runtime/key_index/duplicate_warnings.h"

namespace tarn::commit {
namespace {

El with_keys(const std::vector<std::string>& keys) {
  El e;
  for (const std::string& k : keys)
    e = std::move(e).child(El{}.key(k));
  return e;
}

// An unkeyed child reads as "-", so places in the result match places among the children.
std::vector<std::string> keys_of(const El& e) {
  std::vector<std::string> out;
  for (const El& c : e.children_list)
    out.push_back(c.key_text.value_or("-"));
  return out;
}

std::vector<std::string> distinct(std::size_t n) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < n; ++i)
    keys.push_back("k" + std::to_string(i));
  return keys;
}

TEST(SiblingKeys, PairwiseUpToEightAndHashedBeyond) {
  // Eight is the boundary in the test's name, so 8 and 9 stand on either side of it, with 2 and 30
  // well inside each range.
  for (std::size_t n : {2u, 8u, 9u, 30u}) {
    std::vector<std::string> keys = distinct(n);
    EXPECT_TRUE(keys_unique(with_keys(keys))) << n;
    // With n = 9 the keys become k0 to k7 and then k0 again, so the one repeat is the first child
    // against the last.
    keys.back() = keys.front();
    El e = with_keys(keys);
    EXPECT_FALSE(keys_unique(e)) << n;
    const std::vector<KeyWarning> w = check_sibling_keys(e, "#0");
    ASSERT_EQ(w.size(), 1u) << n;
    EXPECT_EQ(w[0].key, "k0");
    EXPECT_EQ(w[0].message,
              "duplicate sibling key \"k0\" under \"#0\": first at unknown (build with debug "
              "assertions for source locations), again at unknown (build with debug assertions "
              "for source locations); give siblings unique keys");
    EXPECT_EQ(keys_of(e).back(), "k0#dup1");
    EXPECT_TRUE(keys_unique(e));
  }
}

// `keys` with the keys at the given places replaced.
std::vector<std::string> with(std::vector<std::string> keys,
                              const std::vector<std::pair<std::size_t, std::string>>& changes) {
  for (const auto& [at, key] : changes)
    keys[at] = key;
  return keys;
}

// The range is half open: part(seen, 0, 10) takes places 0 to 9.
std::vector<std::string> part(const std::vector<std::string>& keys, std::size_t from,
                              std::size_t to) {
  return {keys.begin() + static_cast<std::ptrdiff_t>(from),
          keys.begin() + static_cast<std::ptrdiff_t>(to)};
}

// A long level checked once is remembered when it holds no repeat; a level
// that follows is answered from it only when it carries the same keys.
TEST(SiblingKeys, ALongLevelSeenBeforeIsAnsweredByItsKeysAlone) {
  // The first three keys are chosen so that a different cut can give the same bytes: "ab" then "c"
  // and "a" then "bc" both join to "abc".
  const std::vector<std::string> seen = with(distinct(30), {{0, "a"}, {1, "ab"}, {2, "c"}});
  std::vector<std::string> one_more = seen;
  one_more.push_back("k4");
  struct Case {
    const char* what;
    // Left empty, the level gets no memo slot and only its own children count.
    std::vector<std::string> memo_keys;
    std::vector<std::string> own_keys;
    bool unique;
  };
  const std::vector<Case> cases = {
      {"the same keys", {}, seen, true},
      {"one key repeating another", {}, with(seen, {{29, "k3"}}), false},
      {"a key cut to the start of its remembered one", {}, with(seen, {{1, "a"}}), false},
      {"the same bytes cut between other keys", {}, with(seen, {{1, "a"}, {2, "bc"}}), false},
      {"a key more, repeating one", {}, one_more, false},
      {"the memo slot's children with the own", part(seen, 0, 10), part(seen, 10, 30), true},
      {"the memo slot's children repeating an own one", part(seen, 0, 10), part(seen, 9, 29),
       false},
  };
  for (const Case& c : cases) {
    // Makes the known level the latest one checked before each case, so a loose comparison with it
    // would show as a wrong answer.
    ASSERT_TRUE(keys_unique(with_keys(seen)));
    El level = with_keys(c.own_keys);
    if (!c.memo_keys.empty())
      level.memo = base::Rc<MemoRecord>::make(MemoRecord{with_keys(c.memo_keys), 1, 1, 1});
    EXPECT_EQ(keys_unique(level), c.unique) << c.what;
    // Asked twice because a level found to hold a repeat must not be remembered as a unique one.
    EXPECT_EQ(keys_unique(level), c.unique) << c.what << ", checked again";
  }
}

TEST(SiblingKeys, RenamedKeysSkipEveryKeyOfTheLevel) {
  // The second "a" cannot take "a#dup1", which the third child already holds, so it becomes
  // "a#dup2" and the last becomes "a#dup3".
  El e = with_keys({"a", "a", "a#dup1", "a"});
  EXPECT_EQ(check_sibling_keys(e, "#0").size(), 2u);
  EXPECT_EQ(keys_of(e), (std::vector<std::string>{"a", "a#dup2", "a#dup1", "a#dup3"}));
}

TEST(SiblingKeys, DeepLevelsMemoChildrenAndVirtualLists) {
  // One keyed child among unkeyed ones, and a repeat one level down.
  El inner = with_keys({"x", "x"});
  El root = El{}.child(El{}).child(El{}.key("only")).child(std::move(inner));
  const std::vector<KeyWarning> w = check_sibling_keys(root, "#0");
  ASSERT_EQ(w.size(), 1u);
  // The unkeyed inner element is named by its index in the root, where it is the third child.
  EXPECT_NE(w[0].message.find("under \"#0/#2\""), std::string::npos);
  EXPECT_EQ(keys_of(root.children_list[2]), (std::vector<std::string>{"x", "x#dup1"}));

  // The memo slot's and the own children are one level; the repair takes
  // the memo slot's children over, so the element no longer stands for it.
  El mixed = with_keys({"m"});
  mixed.memo = base::Rc<MemoRecord>::make(MemoRecord{El{}.child(El{}.key("m")), 1, 1, 1});
  EXPECT_FALSE(keys_unique(mixed));
  EXPECT_EQ(check_sibling_keys(mixed, "#0").size(), 1u);
  EXPECT_EQ(keys_of(mixed), (std::vector<std::string>{"m", "m#dup1"}));
  EXPECT_FALSE(mixed.memo);

  // A recording held elsewhere too is copied, not emptied; the mark that
  // rises from its children rises to the element.
  El recorded = El{}.child(El{}.key("n"));
  recorded.flags |= El::kSubtreeMark;
  const base::Rc<MemoRecord> held = base::Rc<MemoRecord>::make(MemoRecord{recorded, 2, 2, 1});
  El shared = with_keys({"n", "o"});
  shared.memo = held;
  EXPECT_EQ(check_sibling_keys(shared, "#0").size(), 1u);
  // The memo slot's "n" comes first in the joined level, so the element's own "n" is the later one
  // and gets the new name.
  EXPECT_EQ(keys_of(shared), (std::vector<std::string>{"n", "n#dup1", "o"}));
  EXPECT_NE(shared.flags & El::kSubtreeMark, 0);
  EXPECT_EQ(held->snapshot.children_list.size(), 1u) << "the other holder keeps its children";

  // A virtual list's rows are checked when they are built.
  El list = with_keys({"r", "r"}).virtualize();
  // In a plain level these two children would count as a repeat.
  EXPECT_TRUE(keys_unique(list));
}

std::string read_all(std::FILE* f) {
  std::rewind(f);
  std::string out;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f))
    out.append(buffer, n);
  return out;
}

TEST(DuplicateWarnings, EachKeyOncePerThreadAndCollectedTexts) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // The key appears twice in the list and the list is passed twice, yet only the first message is
  // expected in the stream.
  const std::vector<KeyWarning> frame = {{"dup-once", "first"}, {"dup-once", "again"}};
  warn_duplicate_keys(frame, out);
  warn_duplicate_keys(frame, out);
  EXPECT_EQ(read_all(out), "tarn: first; the later one is renamed dup-once#dupN\n");
  std::fclose(out);

  std::vector<std::string> texts = {"old"};
  collect_warning_texts({{"a", "one"}, {"b", "two"}}, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"old", "one", "two"}));
}

TEST(DuplicateWarnings, AnUnwritableStreamDoesNotStopTheProgram) {
  // On Linux this device opens normally but refuses what is written to it with a no-space error.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // The long message is meant to outgrow a usual stdio buffer, so the failed write can happen
  // inside the call and not only at fclose.
  warn_duplicate_keys({{"dup-full", std::string(8192, 'm')}}, full);
  std::fclose(full);
}

}  // namespace
}  // namespace tarn::commit
