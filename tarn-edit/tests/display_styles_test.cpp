/*
 * Checks what `display_styles` derives from a buffer's styles, blocks and composition: text spans,
 * links, strikes and line kinds. Buffers come from `styled` or are built in place, then go through
 * `display_styles` with a base weight and the shared theme. Offsets in the results count bytes of
 * the displayed text, which differs from the stored text while a composition is shown.
 */
#include <gtest/gtest.h>

#include "tarn-edit/display_styles.h"

namespace tarn {
namespace {

const FieldTheme kTheme{Color{0.9f, 0.8f, 0.7f, 1.0f}, Color{0.1f, 0.1f, 0.1f, 1.0f},
                        Color{0.0f, 0.3f, 0.9f, 1.0f}};

EditBuffer styled(std::string_view text, std::vector<EditSpan> styles,
                  std::vector<BlockStyle> blocks = {}) {
  return EditBuffer::from_rich(text, std::move(styles), std::move(blocks));
}

TEST(DisplayStyles, BoldIsHeavierWithinItsBounds) {
  // The numbers fit a step of 250 held between 600 and 900: 300 gives 550, raised to 600, and 700
  // gives 950, lowered to 900.
  const struct {
    float base;
    float bold;
  } cases[] = {{400, 650}, {700, 900}, {300, 600}, {800, 900}};
  for (const auto& c : cases) {
    const DisplayStyles out =
        styled("bold", {{StyleKind::Bold, {}, 0, 4}}).display_styles(c.base, kTheme);
    ASSERT_EQ(out.spans.size(), 1u);
    EXPECT_EQ(out.spans[0].weight, c.bold) << c.base;
  }
}

TEST(DisplayStyles, EachStyleDrawsItsOwnWay) {
  const DisplayStyles out =
      styled("abc link strike code", {{StyleKind::Link, "https://x.org", 4, 8},
                                      {StyleKind::Strikethrough, {}, 9, 15},
                                      {StyleKind::Code, {}, 16, 20},
                                      {StyleKind::Pill, "p", 0, 3}})
          .display_styles(400, kTheme);
  ASSERT_EQ(out.spans.size(), 2u) << "no span for the strike and the pill";
  const TextSpan& link = out.spans[0];
  EXPECT_EQ(link.start, 4u);
  EXPECT_EQ(link.color->b, 0.9f);
  EXPECT_EQ(link.underline->color.a, 0.65f);
  // A link yields two results, a coloured and underlined span for drawing and this entry, which
  // carries the target.
  EXPECT_EQ(out.links, (std::vector<LinkSpan>{{4, 8, "https://x.org"}}));
  EXPECT_EQ(out.strikes, (std::vector<ByteSpan>{{9, 15}}));
  const TextSpan& code = out.spans[1];
  EXPECT_TRUE(code.monospace);
  EXPECT_EQ(code.background_padding, 2.0f);
  EXPECT_EQ(code.color->r, 0.9f);
}

TEST(DisplayStyles, AroundACompositionStylesSplitAndTheCompositionTakesTheActiveOnes) {
  EditBuffer b = styled("hello", {{StyleKind::Bold, {}, 0, 5}});
  // The composition stands in for bytes 2 to 4. "XY" is as long as the "ll" it hides, so the "o"
  // after it keeps its range 4 to 5.
  b.set_selection(2, 4);
  b.composition = Composition{base::SecretText("XY"), std::nullopt, {}};
  const DisplayStyles out = b.display_styles(400, kTheme);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  for (const TextSpan& s : out.spans)
    ranges.emplace_back(s.start, s.end);
  // The composition's span comes after the buffer's own spans, so the list is not in order of
  // start.
  EXPECT_EQ(ranges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}, {4, 5}, {2, 4}}));
}

TEST(DisplayStyles, CodeBlockLinesAndLineKinds) {
  const DisplayStyles out =
      styled("p\ncode\n", {}, {{}, {BlockKind::CodeBlock, 0}, {BlockKind::CodeBlock, 0}})
          .display_styles(400, kTheme);
  ASSERT_EQ(out.spans.size(), 1u) << "the empty code line gets none";
  EXPECT_EQ(out.spans[0].start, 2u);
  EXPECT_EQ(out.spans[0].end, 6u);
  EXPECT_TRUE(out.spans[0].monospace);
  EXPECT_FALSE(out.spans[0].background);
  // Empty lines count here too, although they get no span.
  EXPECT_EQ(out.line_kinds.size(), 3u);
  EditBuffer plain("a\nb");
  // With no blocks stored, the result still holds one default entry per line.
  plain.blocks.clear();
  EXPECT_EQ(plain.display_styles(400, kTheme).line_kinds, std::vector<BlockStyle>(2));
}

TEST(DisplayStyles, ASecretIsNeverStyled) {
  EditBuffer b = styled("pw", {{StyleKind::Bold, {}, 0, 2}});
  b.set_secure(true);
  b.revealed = true;
  // Put back by hand after `set_secure`, so that the check holds whatever that call does to the
  // styles. The field is also revealed, so masking alone cannot explain the empty result.
  b.styles = {{StyleKind::Bold, {}, 0, 2}};
  const DisplayStyles out = b.display_styles(400, kTheme);
  EXPECT_TRUE(out.spans.empty() && out.strikes.empty() && out.links.empty() &&
              out.line_kinds.empty());
}

}  // namespace
}  // namespace tarn
