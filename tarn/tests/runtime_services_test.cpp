/*
 * Exercises small services around the runtime: text and name formatting, rectangle and colour
 * arithmetic, environment flags, sorted lookups, staging entries and memo keys. Inputs are
 * literals and results are compared whole, so the exact wording of messages and the order of
 * results are part of what is fixed here. The caption test alone builds a node tree. The
 * environment and colour-mode tests touch state outside their own variables and do it through
 * scoped objects, so that later tests start from the same values.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/env_flag.h"
#include "base/text_copies.h"
#include "tarn-core/rect_difference.h"
#include "tarn/app/instance_pipe_name.h"
#include "tarn/clipboard/image_data_url.h"
#include "tarn/memo/compare_key.h"
#include "tarn/native_menu/native_menu_error.h"
#include "tarn/render/short_name.h"
#include "tarn/runtime/commit/build_colour_mode.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/caption_marks.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/suggestion_items.h"
#include "tarn/runtime/paint/linear_blend.h"
#include "tarn/runtime/queries/sorted_key_partition.h"
#include "tarn/runtime/virtual_list/row_keys.h"
#include "tarn/runtime/window_link/drag_items.h"
#include "tarn/runtime/window_link/staging_entries.h"
#include "tarn/runtime/window_link/window_mailbox.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/tooling/listing_lines.h"
#include "tarn/tray/tray_error.h"
#include "testing/scoped_env.h"

namespace tarn {
namespace {

constexpr std::string_view kSanitiserFormats[] = {"png", "jpeg", "jpg", "gif", "webp"};

TEST(TextServices, ImageDataUrls) {
  // The format name must match in lower case and be followed at once by a semicolon or a comma.
  // That is why jpgx is refused although it starts with jpg, and why a URL ending right after png
  // is refused too.
  const std::pair<std::string_view, bool> cases[] = {
      {"data:image/png;base64,AAAA", true},
      {"data:image/gif,x", true},
      {"data:image/png", false},
      {"data:image/PNG;base64,AAAA", false},
      {"data:image/svg+xml;base64,AAAA", false},
      {"data:image/jpgx;AAAA", false},
      {"data:image/jpg;AAAA", true},
      {"", false},
  };
  for (const auto& [text, admitted] : cases)
    EXPECT_EQ(is_image_data_url(kSanitiserFormats, text), admitted) << text;
}

TEST(TextServices, PipeNameParts) {
  // Slashes, backslashes and control characters each become one dash. The bytes C2 85 encode a
  // single control character, so they give one dash and not two, while the accented letter's two
  // bytes pass through unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"record-daemon", "record-daemon"},
      {"a\\b\tc", "a-b-c"},
      {"home/user/pipe", "home-user-pipe"},
      {"del\x7f", "del-"},
      {"c1\xc2\x85x", "c1-x"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"nul\x01", "nul-"},
  };
  for (const auto& [text, part] : cases) {
    // The leading mark shows that the routine appends to the string and keeps what it already
    // held.
    std::string out = ">";
    pipe_name_part(text, out);
    EXPECT_EQ(out, ">" + std::string(part)) << text;
  }
}

TEST(TextServices, NamesAndMessages) {
  std::string hex;
  const std::uint8_t bytes[] = {0x0A, 0xFF};
  hex_lower(bytes, hex);
  EXPECT_EQ(hex, "0aff");

  // A count of one is left out, and only a larger one adds the multiplier.
  EXPECT_EQ(thread_list_entry("tarn-task", 12, 1), "tarn-task (12)");
  EXPECT_EQ(thread_list_entry("tarn-task", 12, 3), "tarn-task (12) x3");

  EXPECT_EQ(tray_error_text(tray_error::NoTray{}), "no system tray on this platform");
  EXPECT_EQ(tray_error_text(tray_error::Failed{"bus gone"}), "bus gone");

  // The length of 5 ends the name, so the x bytes that fill the rest of the array must not be
  // printed. Padding counts those five characters, giving two spaces at width 7.
  ShortName<8> name{5, {'u', 'b', 'e', 'r', '2', 'x', 'x', 'x'}};
  EXPECT_EQ(fmt::format("[{:>7}]", name), "[  uber2]");
  EXPECT_EQ(fmt::format("[{:<6}]", name), "[uber2 ]");

  std::vector<std::string> copied = {"kept"};
  const std::string_view texts[] = {"a", "b"};
  base::copy_texts(texts, copied);
  EXPECT_EQ(copied, (std::vector<std::string>{"kept", "a", "b"}));
  // The bounds are half open: 2 to 4 asks for rows 2 and 3.
  EXPECT_EQ(copy_row_keys(2, 4, [](std::uint64_t row) { return "row-" + std::to_string(row); }),
            (std::vector<std::string>{"row-2", "row-3"}));

  const std::string suggestions[] = {"there", "their"};
  // Ids continue from the number passed in, so the second suggestion gets 3 + 1 = 4. This lets
  // several groups share a menu without repeating an id.
  const auto items = suggestion_menu_items(suggestions, 3);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, "suggestion-4");
  EXPECT_EQ(items[1].item.text, "their");

  EXPECT_EQ(native_menu_error_text(native_menu_error::AmbiguousTitle{"File"}),
            "ambiguous menu title: File; use its id");
  EXPECT_EQ(native_menu_error_text(native_menu_error::OwnedByAnotherApp{}),
            "another Tarn app owns the native menu");
  EXPECT_EQ(native_menu_error_text(native_menu_error::Native{"E_FAIL"}), "native menu: E_FAIL");

  const std::string_view script = "# comment\n\nfirst\n#skip\nsecond";
  // Blank lines and lines starting with a hash aren't counted, so index 0 is the third line of the
  // script. An index past the last plain line gives none.
  EXPECT_EQ(nth_plain_line(script, 0), "first");
  EXPECT_EQ(nth_plain_line(script, 1), "second");
  EXPECT_EQ(nth_plain_line(script, 2), std::nullopt);
}

TEST(SmallServices, RectDifference) {
  using R = std::array<float, 4>;
  using L = std::vector<R>;
  struct Case {
    const char* name;
    R a, b;
    L parts;
  };
  // Rectangles are left, top, right, bottom. The pieces come in a fixed order: above and below at
  // full width, then left and right between them, so they don't overlap. Sharing an edge is no
  // overlap, and the first rectangle then comes back whole.
  const Case cases[] = {
      {"covered", {0, 0, 10, 10}, {-1, -1, 11, 11}, {}},
      {"touching", {0, 0, 10, 10}, {10, 0, 20, 10}, {{0, 0, 10, 10}}},
      {"hole",
       {0, 0, 10, 10},
       {2, 3, 8, 7},
       {{0, 0, 10, 3}, {0, 7, 10, 10}, {0, 3, 2, 7}, {8, 3, 10, 7}}},
      {"right half", {0, 0, 10, 10}, {5, -5, 15, 15}, {{0, 0, 5, 10}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rect_difference(c.a, c.b), c.parts) << c.name;
}

TEST(SmallServices, AlphaForLinearBlend) {
  const Color opaque{0.2f, 0.4f, 0.6f, 1.0f};
  EXPECT_EQ(alpha_for_linear_blend(opaque, Color{1, 1, 1, 1}), opaque);
  // Fill and background have the same red, green and blue, so every alpha would show the same
  // colour and none can be worked out. The input comes back unchanged.
  const Color same{0.5f, 0.5f, 0.5f, 0.5f};
  EXPECT_EQ(alpha_for_linear_blend(same, Color{0.5f, 0.5f, 0.5f, 1}), same) << "degenerate fit";
  // White at half alpha over black blends to encoded 0.5, linear 0.214.
  const Color white_half{1, 1, 1, 0.5f};
  // Over black, a linear blend of white yields the alpha itself as the linear value, so the fitted
  // alpha has to be that 0.214 while the colour stays white.
  const Color fitted = alpha_for_linear_blend(white_half, Color{0, 0, 0, 1});
  EXPECT_EQ(fitted.r, 1.0f);
  EXPECT_NEAR(fitted.a, 0.2140411f, 1e-5f);
}

TEST(SmallServices, EnvFlag) {
  // Matching is exact: true is accepted in all lower or all upper case, but mixed case such as
  // True or Yes counts as off.
  const std::pair<const char*, bool> cases[] = {
      {"1", true},     {"yes", true}, {"true", true}, {"TRUE", true}, {"Yes", false},
      {"True", false}, {"on", false}, {"0", false},   {"", false},
  };
  for (const auto& [value, on] : cases) {
    const ::testing::ScopedEnv env("TARN_TEST_FLAG", value);
    EXPECT_EQ(base::env_flag_on("TARN_TEST_FLAG"), on) << value;
  }
  const ::testing::ScopedEnv unset("TARN_TEST_FLAG", std::nullopt);
  EXPECT_FALSE(base::env_flag_on("TARN_TEST_FLAG"));
}

TEST(SmallServices, SortedKeyPartition) {
  using Entry = std::pair<std::uint64_t, int>;
  // The list must be sorted by key. The result is the index of the first entry whose key isn't
  // below the one asked for: 4 gives the first of its two duplicates, 5 gives the place where it
  // would go, and 10 gives the list's length.
  const Entry entries[] = {{1, 0}, {4, 0}, {4, 1}, {9, 0}};
  const std::span<const Entry> list = entries;
  const auto key = [](const Entry& e) { return e.first; };
  EXPECT_EQ(sorted_key_partition(list, 4, key), 1u);
  EXPECT_EQ(sorted_key_partition(list, 5, key), 3u);
  EXPECT_EQ(sorted_key_partition(list, 0, key), 0u);
  EXPECT_EQ(sorted_key_partition(list, 10, key), 4u);
}

TEST(SmallServices, UriListOfDraggedFiles) {
  // Dot segments are resolved in the text, so the last path becomes /srv/y. Spaces, hashes,
  // percent signs and non-ASCII bytes are percent-encoded, slashes are kept, and each line ends in
  // CR LF, the last one included.
  const std::filesystem::path paths[] = {"/home/me/clip 1.mp4", "/tmp/a#b%c/d\xc3\xa9.txt",
                                         "/srv/./x/../y"};
  EXPECT_EQ(item_id_lists(paths),
            "file:///home/me/clip%201.mp4\r\n"
            "file:///tmp/a%23b%25c/d%C3%A9.txt\r\n"
            "file:///srv/y\r\n");
}

TEST(SmallServices, CaptionMarks) {
  auto rt = test::make_runtime();
  const std::uint32_t frame = test::add_node(*rt, std::nullopt, "tarn-frame");
  test::add_node(*rt, frame, "tarn-caption");
  const std::uint32_t other = test::add_node(*rt, std::nullopt, "root");
  test::add_node(*rt, other, "tarn-caption");
  test::add_node(*rt, other, "x");
  // Marks follow node indexes. Index 1 counts because its parent is the frame, index 3 has the
  // same key under another parent and doesn't, and index 4 is marked because it was passed in.
  EXPECT_EQ(caption_marks(rt->tree.nodes, 4), (std::vector<std::uint8_t>{0, 1, 0, 0, 1}));
}

TEST(SmallServices, BuildColourModeIsScoped) {
  EXPECT_EQ(build_colour_mode(), 0);
  {
    const BuildColourModeScope outer(1);
    EXPECT_EQ(build_colour_mode(), 1);
    {
      const BuildColourModeScope inner(2);
      EXPECT_EQ(build_colour_mode(), 2);
    }
    // Leaving the inner scope restores the mode that was set before it, 1, and not the default.
    EXPECT_EQ(build_colour_mode(), 1);
  }
  EXPECT_EQ(build_colour_mode(), 0);
}

TEST(SmallServices, WindowMailbox) {
  WindowMailbox<int> mailbox = window_mailbox_new<int>();
  EXPECT_FALSE(mailbox.flag->load());
  mailbox.sender.send(5);
  EXPECT_EQ(mailbox.receiver.try_recv(), 5);
}

TEST(SmallServices, KeepReadyStagingEntries) {
  // With 5 as the limit, frames 9 and 6 are too late and go, and frame 4 goes because it has no
  // bytes. The rest keep their order, and a frame equal to the limit stays.
  std::vector<StagingEntry> entries = {
      {3, {1}}, {9, {2}}, {4, {}}, {5, {3, 4}}, {6, {5}},
  };
  keep_ready_staging_entries(entries, 5);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].frame, 3u);
  EXPECT_EQ(entries[1].frame, 5u);
  EXPECT_EQ(entries[1].bytes, (std::vector<std::uint8_t>{3, 4}));
}

TEST(SmallServices, StripTexts) {
  using Numbers = std::array<float, 3>;
  std::vector<std::pair<std::string, Numbers>> records = {{"a", {1, 2, 3}}, {"bc", {4, 5, 6}}};
  // The call takes the records over and returns only their numbers, in order. The caller's vector
  // ends up empty.
  const std::vector<Numbers> numbers = base::strip_texts(std::move(records));
  EXPECT_EQ(numbers, (std::vector<Numbers>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_TRUE(records.empty());
}

TEST(SmallServices, MemoKeyEquality) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MemoCompareKey base{1.5f, {}, 7};
  base.bytes[15] = 9;
  struct Case {
    const char* name;
    MemoCompareKey a;
    MemoCompareKey b;
    bool equal;
  };
  // Each variant is a copy that differs from the base in one field, so an unequal result can only
  // come from that field.
  MemoCompareKey other_byte = base;
  other_byte.bytes[3] = 1;
  MemoCompareKey other_tail = base;
  other_tail.tail = 8;
  MemoCompareKey nan_key = base;
  nan_key.lead = nan;
  MemoCompareKey negative_zero{-0.0f, {}, 0};
  // The leading float is compared by value, not by its bits. A bytewise comparison would get the
  // last two rows wrong: the same NaN would match itself, and the two zeros would differ.
  const Case cases[] = {
      {"same", base, base, true},
      {"a byte differs", base, other_byte, false},
      {"the trailing byte differs", base, other_tail, false},
      {"NaN is never equal, not even to itself", nan_key, nan_key, false},
      {"zero and negative zero compare equal", MemoCompareKey{}, negative_zero, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(memo_key_equal(c.a, c.b), c.equal) << c.name;
}

}  // namespace
}  // namespace tarn
