/*
 * Checks how a long text, measured lazily, gets its paragraphs shaped a little at a time around
 * the band of it that is shown. LongText builds a runtime with one such text. The tests enter a
 * band under the text's node id, call fill_text_runs with a budget and the ticking clock, and then
 * look at which paragraphs are laid out. A fill returns true while work remains, and one that
 * shapes something puts a new list in the node. The last test covers band_text_waiting, which
 * reads the same tree and bands.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn-text/lazy_paragraphs.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/text_fill/text_fill.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;

// A clock that moves on by a millisecond at every look, so a budget of
// 1.5 ms admits two shaped paragraphs whatever the machine's speed.
std::chrono::steady_clock::time_point ticking_clock() {
  // The static time carries on from one test to the next, which does no harm as long as only
  // differences between looks count.
  static std::chrono::steady_clock::time_point at;
  at += std::chrono::milliseconds(1);
  return at;
}

std::string log_text(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    if (i > 0) text += '\n';
    text += fmt::format("{:05} [info] worker {} finished job {}", i, i % 7, i * 31 % 1000);
  }
  return text;
}

// A window whose root holds a 10,000-paragraph text measured lazily,
// beside its text as a commit leaves it.
struct LongText {
  LongText() {
    root = add_node(*rt, std::nullopt, "root");
    text = add_node(*rt, root, "log");
    TextMeasureRequest r;
    r.style.font_size = 14;
    r.text = base::Rc<std::string>::make(log_text(10000));
    r.paragraph_mode = true;
    TextSpec spec;
    spec.text = *r.text;
    spec.paragraphs = 1;
    rt->tree.nodes[text].text = base::Rc<TextSpec>::make(std::move(spec));
    // The result has to be a paragraph list: list() reads it with std::get, which throws for any
    // other alternative. The line height below is read through list() too, so it must come after
    // this assignment.
    rt->tree.nodes[text].measured_text =
        rt->texts.text->measure_text(r, MeasureParams{true, 1, 1, 2000, 0}, nullptr);
    line = (*list()->lazy)->advances->line_height;
  }

  // This refers to the handle inside the node, which a fill replaces. A test that compares lists
  // before and after must therefore copy the handle first.
  [[nodiscard]] const SharedParagraphs& list() const {
    return std::get<SharedParagraphs>(*rt->tree.nodes[text].measured_text);
  }
  // Bands are keyed by this node id, whereas the member text is the node's index in the tree.
  [[nodiscard]] std::uint64_t id() const { return rt->tree.nodes[text].node_id; }

  // The laid-out paragraphs further than `margin` from the band.
  [[nodiscard]] std::size_t shaped_far(ParagraphBand band, float margin) const {
    // A paragraph counts as far only when it lies wholly beyond the margin. With a band from 100
    // to 200 and a margin of 50, a top of 251 or a bottom of 49 is far, while a top of 250 is not.
    return static_cast<std::size_t>(
        std::ranges::count_if(list()->paragraphs, [&](const Paragraph& p) {
          return p.laid_out &&
                 (p.top > band.bottom + margin || p.top + p.height < band.top - margin);
        }));
  }
  // The comparisons are the exact opposite of those in shaped_far, so for the same band and margin
  // each paragraph is either near or far, and one that just touches the margin is near.
  [[nodiscard]] bool unshaped_near(ParagraphBand band, float margin) const {
    return std::ranges::any_of(list()->paragraphs, [&](const Paragraph& p) {
      return !p.laid_out && p.top <= band.bottom + margin && p.top + p.height >= band.top - margin;
    });
  }

  // These initialisers run before the constructor's body although they stand below it, so the
  // runtime exists when the body adds nodes, and the zeros do not overwrite what the body stores.
  std::unique_ptr<Runtime> rt =
      std::make_unique<Runtime>(800, 600, 1, 0, test::inter_text_context());
  std::uint32_t root = 0, text = 0;
  float line = 0.0f;
};

TEST(FillTextRuns, ATenThousandParagraphTextShapesOnlyNearItsBandFrameByFrame) {
  LongText t;
  // The measure shaped the paragraphs at the ends of the text; the band
  // lies in the middle.
  const ParagraphBand band{5000 * t.line, 5000 * t.line + 600};
  const float margin = 601;
  // Paragraphs shaped by the measure already count as far, so the checks below ask for this number
  // to stay the same, not for zero.
  const std::size_t far = t.shaped_far(band, margin);
  t.rt->paint.content.visible_bands[t.id()] = band;
  const std::uint64_t generation = t.rt->tree.nodes[t.text].text_generation;

  EXPECT_TRUE(fill_text_runs(t.rt->tree, t.rt->texts, t.rt->paint.content.visible_bands,
                             kFrameFillBudget, false, ticking_clock))
      << "one frame's budget does not reach over the whole band";
  EXPECT_TRUE(t.rt->texts.text_redraw);
  EXPECT_NE(t.rt->tree.nodes[t.text].text_generation, generation) << "a new list, a new generation";
  EXPECT_EQ(t.shaped_far(band, margin), far);

  // Starts at 1 for the fill above. The call that returns false ends the loop uncounted, so this
  // is the number of fills that left work over. The limit in the loop stops a fill that would
  // never finish.
  int frames = 1;
  while (fill_text_runs(t.rt->tree, t.rt->texts, t.rt->paint.content.visible_bands,
                        kFrameFillBudget, false, ticking_clock)) {
    ASSERT_LT(++frames, 400);
    ASSERT_EQ(t.shaped_far(band, margin), far) << "frame " << frames;
  }
  EXPECT_GT(frames, 2) << "the band's neighbours are shaped over the next frames";
  EXPECT_FALSE(t.unshaped_near(band, margin));
  EXPECT_TRUE(t.list()->lazy) << "the rest of the text stays estimated";
}

// A fill shapes the texts the tree's summary lists, every text of a tree
// never summarised, and each new list moves the summary's stamp on.
TEST(FillTextRuns, ShapesTheListedTextsAndMovesTheStampOnWithEachNewList) {
  struct Case {
    const char* name;
    bool summarised;
    bool listed;
  };
  const Case cases[] = {
      {"a tree never summarised", false, false},
      {"a summarised tree listing the text", true, true},
      {"a summarised tree without it", true, false},
  };
  for (const Case& c : cases) {
    LongText t;
    t.rt->paint.content.visible_bands[t.id()] = ParagraphBand{5000 * t.line, 5000 * t.line + 600};
    TreeSummary& summary = t.rt->tree.summary;
    if (c.summarised) {
      summary = summarize_tree(t.rt->tree);
      EXPECT_EQ(summary.lazy_texts, std::vector<std::uint32_t>{t.text}) << c.name;
      // The summary stays in place and only its list is emptied, which sets this case apart from a
      // tree never summarised: the text is now left alone.
      if (!c.listed) summary.lazy_texts.clear();
    }
    const bool shaped = !c.summarised || c.listed;
    const SharedParagraphs before = t.list();
    const std::uint64_t stamp = summary.stamp;
    fill_text_runs(t.rt->tree, t.rt->texts, t.rt->paint.content.visible_bands, kFrameFillBudget,
                   false, ticking_clock);
    EXPECT_EQ(!SharedParagraphs::ptr_eq(t.list(), before), shaped) << c.name;
    // One fill moves the stamp by one, however many paragraphs it shaped, and a fill that shapes
    // nothing leaves it.
    EXPECT_EQ(summary.stamp, shaped ? stamp + 1 : stamp) << c.name;
  }
}

TEST(FillTextRuns, InputShapesEveryShownParagraphInOneCall) {
  LongText t;
  const ParagraphBand band{7000 * t.line, 7000 * t.line + 600};
  const std::size_t far = t.shaped_far(band, 601);
  t.rt->paint.content.visible_bands[t.id()] = band;
  // False means nothing is left to shape: without a limit on time, a single call covers the band
  // and its margin, and the checks below show that it goes no further.
  EXPECT_FALSE(fill_text_runs(t.rt->tree, t.rt->texts, t.rt->paint.content.visible_bands,
                              kUnlimitedBudget, true, ticking_clock));
  EXPECT_FALSE(t.unshaped_near(band, 601));
  EXPECT_EQ(t.shaped_far(band, 601), far);
}

TEST(FillTextRuns, ATextWithoutABandWaitsUnlessItIsShapedWhole) {
  LongText hidden;
  const SharedParagraphs before = hidden.list();
  EXPECT_FALSE(fill_text_runs(hidden.rt->tree, hidden.rt->texts,
                              hidden.rt->paint.content.visible_bands, kUnlimitedBudget, false,
                              ticking_clock));
  EXPECT_TRUE(SharedParagraphs::ptr_eq(hidden.list(), before)) << "not shown: not shaped";

  LongText whole;
  // This text has no band either, so the flag alone is what gets it shaped. The frame's budget
  // runs out long before 10,000 paragraphs, hence the true below.
  whole.rt->tree.nodes[whole.text].lay_out_all = true;
  EXPECT_TRUE(fill_text_runs(whole.rt->tree, whole.rt->texts, whole.rt->paint.content.visible_bands,
                             kFrameFillBudget, false, ticking_clock))
      << "a whole text waits while paragraphs remain";
  EXPECT_FALSE(SharedParagraphs::ptr_eq(whole.list(), before));
}

TEST(FillTextRuns, BandsOfNodesThatAreGoneAreDropped) {
  LongText t;
  t.rt->paint.content.visible_bands[t.id()] = ParagraphBand{0, 100};
  // An id that belongs to no node of this tree. The fill itself erases such entries, so it changes
  // the map it is given.
  t.rt->paint.content.visible_bands[987654] = ParagraphBand{0, 100};
  fill_text_runs(t.rt->tree, t.rt->texts, t.rt->paint.content.visible_bands, kFrameFillBudget,
                 false, ticking_clock);
  EXPECT_TRUE(t.rt->paint.content.visible_bands.contains(t.id()));
  EXPECT_FALSE(t.rt->paint.content.visible_bands.contains(987654));
}

// What the frame asks after its paint: whether a band it showed still holds
// a paragraph no fill has reached.
TEST(BandTextWaiting, AnUnshapedParagraphInsideTheShownBandWaits) {
  struct Case {
    const char* name;
    std::optional<float> band_line;  // the band's first line; none: no band
    float lines;                     // how many lines it shows
    bool shape_first;
    bool waiting;
  };
  const Case cases[] = {
      {"no band shown", std::nullopt, 30, false, false},
      {"a band over the shaped first line", 0.0f, 0.5f, false, false},
      {"a band in the unshaped middle", 5000.0f, 30, false, true},
      {"the same band once filled", 5000.0f, 30, true, false},
  };
  for (const Case& c : cases) {
    LongText t;
    if (c.band_line) {
      // The band is given in lines and turned into layout units here: 5000 and 30 run from 5000 to
      // 5030 line heights. The half line at the top stays inside the first paragraph, which the
      // measure has shaped.
      const ParagraphBand band{*c.band_line * t.line, (*c.band_line + c.lines) * t.line};
      t.rt->paint.content.visible_bands[t.id()] = band;
    }
    if (c.shape_first)
      fill_text_runs(t.rt->tree, t.rt->texts, t.rt->paint.content.visible_bands, kUnlimitedBudget,
                     true, ticking_clock);
    EXPECT_EQ(band_text_waiting(t.rt->tree, t.rt->paint.content.visible_bands), c.waiting)
        << c.name;
  }
}

}  // namespace
}  // namespace tarn
