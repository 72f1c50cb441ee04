/*
 * Covers the text form of shortcuts from parsing to display: accepted and refused spellings, the
 * canonical text, menu labels, the key name lookups behind them, and the checks for global
 * shortcuts. Parsing turns a text into a physical key plus modifier bits, and the tests carry that
 * value on into the printing and validating functions. Global shortcut ids come from a counter
 * shared by the tests here, so they are compared with each other and never with fixed numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tarn/runtime/input/key_names.h"
#include "tarn/runtime/input/key_table.h"
#include "tarn/runtime/input/shortcut.h"

namespace tarn {
namespace {

constexpr std::uint8_t kCtrl = kShortcutCtrl;
constexpr std::uint8_t kAlt = kShortcutAlt;
constexpr std::uint8_t kShift = kShortcutShift;
constexpr std::uint8_t kSuper = kShortcutSuper;

TEST(ShortcutGrammar, TextsThatNameAShortcut) {
  struct Case {
    const char* text;
    Shortcut shortcut;
    const char* canonical;
  };
  // Different spellings meet in one value. "mod" stands for Ctrl here, and "mod+ctrl+c" is
  // accepted with the bit set once. "ctrl+plus" names the Equal key without adding Shift, so it
  // prints as "ctrl+equal". Case, spaces around the parts and the order of modifiers are lost in
  // the canonical text.
  const Case cases[] = {
      {"Ctrl + Shift + K", {PhysicalKey::KeyK, kCtrl | kShift}, "ctrl+shift+k"},
      {"CTRL+SHIFT+K", {PhysicalKey::KeyK, kCtrl | kShift}, "ctrl+shift+k"},
      {" shift + ctrl + k ", {PhysicalKey::KeyK, kCtrl | kShift}, "ctrl+shift+k"},
      {"mod+,", {PhysicalKey::Comma, kCtrl}, "ctrl+comma"},
      {"mod+ctrl+c", {PhysicalKey::KeyC, kCtrl}, "ctrl+c"},
      {"alt+keyq", {PhysicalKey::KeyQ, kAlt}, "alt+q"},
      {"super+digit1", {PhysicalKey::Digit1, kSuper}, "super+1"},
      {"ctrl+plus", {PhysicalKey::Equal, kCtrl}, "ctrl+equal"},
      {"ctrl+-", {PhysicalKey::Minus, kCtrl}, "ctrl+minus"},
      {"ctrl+=", {PhysicalKey::Equal, kCtrl}, "ctrl+equal"},
      {"ctrl+`", {PhysicalKey::Backquote, kCtrl}, "ctrl+backquote"},
      {"ctrl+return", {PhysicalKey::Enter, kCtrl}, "ctrl+enter"},
      {"ctrl+esc", {PhysicalKey::Escape, kCtrl}, "ctrl+escape"},
      {"ctrl+del", {PhysicalKey::Delete, kCtrl}, "ctrl+delete"},
      {"ctrl+pgdn", {PhysicalKey::PageDown, kCtrl}, "ctrl+pagedown"},
      {"ctrl+arrowleft", {PhysicalKey::ArrowLeft, kCtrl}, "ctrl+left"},
      {"numpadenter", {PhysicalKey::Enter, 0}, "enter"},
      {"win+spacebar", {PhysicalKey::Space, kSuper}, "super+space"},
      {"ctrl+f24", {PhysicalKey::F24, kCtrl}, "ctrl+f24"},
      {"alt+f4", {PhysicalKey::F4, kAlt}, "alt+f4"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_shortcut_text(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.shortcut) << c.text;
    EXPECT_EQ(shortcut_text(*parsed), c.canonical) << c.text;
    // The canonical text reads back as the same shortcut.
    const auto again = parse_shortcut_text(shortcut_text(*parsed));
    ASSERT_TRUE(again) << c.text;
    EXPECT_EQ(*again, *parsed) << c.text;
  }
}

TEST(ShortcutGrammar, RefusalsCarryTheWholeTextAndMenusKeepIt) {
  // The key must come last and be the only one, and a modifier may not be repeated, even under
  // another name as in "alt+option+k". A literal plus cannot be the key, because it separates the
  // parts. Function keys run from 1 to 24 without leading zeros, and "key" is a prefix for
  // letters, not digits.
  const std::vector<std::string> refused = {
      "k+ctrl",    "ctrl+ctrl+k", "ctrl+a+b", "ctrl",           "ctrl+",   "ctrl++",
      "ctrl+menu", "ctrl+f0",     "ctrl+f25", "ctrl+f01",       "shift+ctrl", "",
      " ctrl+x+ ", "ctrl+printscreen", "ctrl+\xC3\xA9", "alt+key1", "alt+option+k",
      "mod+primary+k",
  };
  for (const std::string& text : refused) {
    const auto parsed = parse_shortcut_text(text);
    ASSERT_FALSE(parsed) << text;
    // The message quotes the input untouched, including the outer spaces of " ctrl+x+ ".
    EXPECT_EQ(shortcut_error_text(parsed.error()), "invalid accelerator: " + text);
    // parse_key_combo does not fail on such input: its result holds the raw text in place of a
    // shortcut.
    EXPECT_EQ(parse_key_combo(text), KeyCombo{text}) << text;
  }
  EXPECT_EQ(parse_key_combo("mod+c"), (KeyCombo{Shortcut{PhysicalKey::KeyC, kCtrl}}));
  // With false as the second argument "mod" means Super; by default it means Ctrl.
  EXPECT_EQ(parse_key_combo("mod+c", false), (KeyCombo{Shortcut{PhysicalKey::KeyC, kSuper}}));
}

TEST(ShortcutGrammar, MenuLabels) {
  struct Case {
    const char* text;
    std::vector<std::string> labels;
  };
  // Labels follow a fixed order, Ctrl, Alt, Shift, Super and then the key, however the text was
  // written. They are display names and can differ from the canonical ones: "enter" shows as
  // "Return" and "comma" as the character itself.
  const Case cases[] = {
      {"ctrl+shift+k", {"Ctrl", "Shift", "K"}}, {"shift+ctrl+k", {"Ctrl", "Shift", "K"}},
      {"ctrl+comma", {"Ctrl", ","}},           {"alt+enter", {"Alt", "Return"}},
      {"ctrl+f12", {"Ctrl", "F12"}},           {"ctrl+left", {"Ctrl", "\u2190"}},
      {"super+space", {"Super", "Space"}},     {"esc", {"Esc"}},
      {"alt+shift+super+pgup", {"Alt", "Shift", "Super", "Page Up"}},
      {"ctrl+backslash", {"Ctrl", "\\"}},      {"7", {"7"}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_shortcut_text(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(shortcut_labels(*parsed), c.labels) << c.text;
  }
}

TEST(KeyNames, LabelsCapsAndLookups) {
  EXPECT_EQ(key_label_from_name("f7"), "F7");
  // A lone "f" is the letter, not a function key without its number.
  EXPECT_EQ(key_label_from_name("f"), std::nullopt);
  EXPECT_EQ(key_label_from_name("space"), "Space");
  EXPECT_EQ(key_label_from_name("printscreen"), "Print Screen");
  EXPECT_EQ(key_label_from_name("prtsc"), "Print Screen");
  EXPECT_EQ(key_label_from_name("comma"), std::nullopt);
  EXPECT_EQ(key_cap_text("a"), "A");
  // The capital of ß is two letters, so the cap keeps the character as it is.
  EXPECT_EQ(key_cap_text("\xC3\x9F"), "\xC3\x9F");  // ß
  EXPECT_EQ(key_cap_text("\xC4\xB1"), "\xC4\xB1");  // dotless i
  // Capitals are not limited to ASCII: the two bytes C3 A9 become C3 89.
  EXPECT_EQ(key_cap_text("\xC3\xA9"), "\xC3\x89");  // é
  // Text that is not exactly one character comes back unchanged, and so does the next input, which
  // is not valid UTF-8.
  EXPECT_EQ(key_cap_text("ab"), "ab");
  EXPECT_EQ(key_cap_text("\xFF"), "\xFF");
  EXPECT_EQ(punctuation_name_from_char(","), "comma");
  EXPECT_EQ(punctuation_name_from_char(",,"), std::nullopt);
  EXPECT_EQ(punctuation_key_from_name("backquote"), "`");
  EXPECT_EQ(named_key_from_name("pgdn"), "pagedown");
  EXPECT_EQ(named_key_from_name(""), std::nullopt);
  EXPECT_EQ(modifier_from_name("logo"), ModifierWord::Super);
  EXPECT_EQ(modifier_from_name("Ctrl"), std::nullopt);  // callers fold case first
  // Only plain digits from 1 to 24 count: signs, leading zeros and trailing characters are
  // refused.
  for (const char* bad : {"f0", "f25", "f01", "f+1", "f-1", "f1x", "f"})
    EXPECT_EQ(function_key_number(bad), std::nullopt) << bad;
  EXPECT_EQ(function_key_number("f24"), 24);
}

TEST(KeyTable, EveryKeyHasOneNameThatReadsBack) {
  // Both directions are checked for each entry, so a name or key listed twice would fail for one
  // of its entries. Each name must also work as the key part of a shortcut text.
  for (const KeyTableEntry& entry : kKeyTable) {
    EXPECT_EQ(key_from_table_name(entry.name), entry.key) << entry.name;
    EXPECT_EQ(key_table_name(entry.key), entry.name) << entry.name;
    const auto parsed = parse_shortcut_text(std::string("ctrl+") + std::string(entry.name));
    ASSERT_TRUE(parsed) << entry.name;
    EXPECT_EQ(parsed->key, entry.key);
  }
  EXPECT_EQ(key_table_name(PhysicalKey::CapsLock), std::nullopt);
  EXPECT_EQ(static_cast<int>(PhysicalKey::F35), 193);
}

TEST(GlobalShortcut, NeedsAModifierUnlessAFunctionKeyAndTakesIdsInTurn) {
  struct Case {
    const char* text;
    const char* refusal;
  };
  // Shift does not count as a modifier here: "shift+a" is refused like "a", while "f1" passes with
  // none.
  const Case cases[] = {
      {"a", "invalid accelerator: a needs Ctrl, Alt or Super"},
      {"shift+a", "invalid accelerator: shift+a needs Ctrl, Alt or Super"},
      {"f1", nullptr},
      {"shift+f1", nullptr},
      {"ctrl+a", nullptr},
      {"alt+a", nullptr},
      {"super+a", nullptr},
  };
  // Empty until the first case passes, since other tests may already have taken ids and the first
  // one is not predictable.
  std::optional<ShortcutId> last;
  for (const Case& c : cases) {
    const auto result = validate_global_shortcut(*parse_shortcut_text(c.text));
    if (c.refusal) {
      ASSERT_FALSE(result) << c.text;
      EXPECT_EQ(shortcut_error_text(result.error()), c.refusal);
      continue;
    }
    ASSERT_TRUE(result) << c.text;
    // A refusal takes no id: the passing ones are consecutive.
    if (last) {
      EXPECT_EQ(result->first, *last + 1) << c.text;
    }
    last = result->first;
    ASSERT_TRUE(result->second);
    EXPECT_EQ(result->second->load(), 0u);
  }
}

TEST(GlobalShortcut, ThreadsNeverShareAnId) {
  constexpr int kPerThread = 500;
  // Sized before the threads start, so the references they capture stay valid. Each thread appends
  // only to its own list, which needs no lock.
  std::vector<std::vector<ShortcutId>> taken(4);
  std::vector<std::thread> threads;
  for (auto& ids : taken)
    threads.emplace_back([&ids] {
      for (int i = 0; i < kPerThread; ++i)
        ids.push_back(validate_global_shortcut({PhysicalKey::F1, 0})->first);
    });
  for (std::thread& t : threads) t.join();
  std::vector<ShortcutId> all;
  for (const auto& ids : taken) all.insert(all.end(), ids.begin(), ids.end());
  // Sorting brings equal ids next to each other for the duplicate check. With 4 * 500 = 2000 ids,
  // a span of 1999 also shows that none was skipped.
  std::ranges::sort(all);
  EXPECT_EQ(std::ranges::adjacent_find(all), all.end());
  EXPECT_EQ(all.back() - all.front(), all.size() - 1);
}

}  // namespace
}  // namespace tarn
