#pragma once

// Text during the commit: the leaf measure the layout engine calls for
// text and image leaves, and each text node's layout at its final width,
// elided with "…" where the element asks for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/flexgrid/layout.h"
#include "tarn-layout/view.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn-text/measure.h"
#include "tarn/el/byte_range.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/laid_texts.h"

namespace tarn {

class TextContext;
struct ReadBackReach;
struct RetainedNode;
struct TextSpec;

namespace commit {

// A measured leaf's content size: a text's as the text engine gives it,
// an image's from its aspect ratio, else 0 × 0 apart from the known sizes.
[[nodiscard]] flexgrid::Size<float> measure_leaf(
    const RetainedNode& node, TextContext& text, float scale,
    flexgrid::Size<std::optional<float>> known, flexgrid::Size<flexgrid::AvailableSpace> available);

// The lines a text leaf is measured in: unwrapped, or wrapped at a
// content width in points.
struct LeafLines {
  std::uint32_t wrap = 0;
  float content_width = 0.0f;

  friend bool operator==(const LeafLines&, const LeafLines&) = default;
};

// The layout each text of one frame's list was last measured to, with the
// parameters of that measure, while the text took the text context's cached
// road (one layout, not secure) with the wrap it is laid out with at its
// final width. Laying the text out at that width asks the context for a
// layout it holds and hands back unchanged: it is taken from here instead,
// with what the lay-out reads of the text besides. `texts` lists the text
// nodes in index order; a text is found by its place in that list.
class MeasuredLeaves {
 public:
  // A kept layout, whether its text is edited, and whether it may be
  // elided to fit, which the lay-out then asks of the text itself.
  struct Taken {
    MeasuredText measured;
    bool editable = false;
    bool may_elide = false;
  };

  explicit MeasuredLeaves(std::span<const std::uint32_t> texts) : texts_(texts) {}

  void keep(std::uint32_t owner, const MeasureParams& params, MeasuredText measured,
            bool may_elide);
  // The layout kept for the text at `place` measured at `width` device
  // pixels and `scale`, taken out.
  [[nodiscard]] std::optional<Taken> take(std::size_t place, float width, float scale);

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // Entries a scan finds before they are indexed: a commit that measures a
  // text or two, as one that changed a label does, makes no index.
  static constexpr std::size_t kScanned = 16;
  struct Kept {
    std::size_t place = 0;
    MeasureParams params;
    std::optional<MeasuredText> measured;
    bool may_elide = false;
  };

  // The text's place, or the list's length for a node that is no text.
  std::size_t place_of(std::uint32_t owner);
  [[nodiscard]] std::uint32_t entry_at(std::size_t place) const;
  void index_entries();

  std::span<const std::uint32_t> texts_;
  std::size_t last_place_ = 0;
  // By place: the entry of the text, once there are more than a scan takes.
  std::vector<std::uint32_t> entry_of_;
  std::vector<Kept> entries_;
};

// What the leaf measure reads of a text and its node besides the text.
struct LeafTraits {
  bool wraps = false;
  bool editable = false;
  // A line cut to its width, or lines to their limit (`may_elide`).
  bool may_elide = false;
  std::uint8_t alignment = 0;
  std::uint32_t line_limit = 0;
};

// A text leaf as the leaf measure reads it, with the layout its plain key
// holds unwrapped, looked up ahead, and that layout's answer.
struct LeafText {
  // Sets only what a node's reads give: made empty instead, an entry is
  // cleared whole first.
  LeafText(const TextSpec* spec, LeafTraits traits) : spec(spec), traits(traits) {}

  const TextSpec* spec = nullptr;
  LeafTraits traits;
  std::optional<PlainMeasureKey> plain;
  std::optional<FoundPlainLayout> unwrapped;
  LeafAnswer unwrapped_answer;
  // Where that layout's counts stand, which taking it writes.
  const void* unwrapped_at = nullptr;
};

// The texts of a list that a lay-out measures every one of, as a first
// frame's does, read in one pass before it: each text's reads depend on no
// other's, so the pass waits for many at once where the measures, each
// amid the layout's own work, waited for each in turn. `texts` lists the
// text nodes in index order.
class LeafTexts {
 public:
  LeafTexts(std::span<const RetainedNode> nodes, std::span<const std::uint32_t> texts,
            const TextContext& text, float scale);

  // The text of node `owner`; none for a node that is no text.
  [[nodiscard]] const LeafText* find(std::uint32_t owner);

 private:
  // Layout asks the texts in about their order: while one is measured,
  // the cache entries and layouts of the next few, read a whole layout
  // ago, are fetched again.
  static constexpr std::size_t kFetchedAhead = 6;
  void fetch_ahead(std::size_t place);

  std::span<const std::uint32_t> texts_;
  std::size_t last_place_ = 0;
  std::size_t fetched_to_ = 0;
  std::vector<LeafText> read_;
};

// The commit's leaf measure over one frame's node list. Layout asks a text
// under several constraints that come to the same lines (at max-content,
// then again with its height known), so the answers of the texts asked
// last are kept by node and lines, with the text's request to the text
// context, which is the same under every constraint. A text whose layout
// the text context holds under its plain key is answered from that layout
// before any request is made; one held unwrapped answers too where it is
// asked wrapped at a width it is laid out alike at, most texts' final
// width. With `leaves`, each text's layout is kept there too; with
// `read`, the texts are read from there, and the layouts found there taken.
class CommitLeafMeasure final : public LeafMeasure {
 public:
  CommitLeafMeasure(std::span<const RetainedNode> nodes, TextContext& text, float scale,
                    MeasuredLeaves* leaves = nullptr, LeafTexts* read = nullptr)
      : nodes_(nodes), text_(text), scale_(scale), leaves_(leaves), read_(read) {}

  flexgrid::Size<float> measure_leaf(std::uint32_t owner,
                                     flexgrid::Size<std::optional<float>> known,
                                     flexgrid::Size<flexgrid::AvailableSpace> available) override;

 private:
  static constexpr std::uint32_t kNoOwner = 0xFFFFFFFF;
  // Siblings are asked in turn, so a few slots by node index catch a
  // text's repeated asks.
  static constexpr std::size_t kKeptAnswers = 16;
  // The text's layout unwrapped, as its plain key found it, with its answer
  // and the width in device pixels from which the text wrapped is laid out
  // as that layout.
  struct Unwrapped {
    TextLayout layout;
    LeafAnswer answer;
    float alike_from = 0.0f;
  };
  struct KeptAnswer {
    std::uint32_t owner = kNoOwner;
    const TextSpec* spec = nullptr;
    LeafTraits traits;
    // The text as `read` found it, if it did.
    const LeafText* read = nullptr;
    LeafLines lines;
    LeafAnswer answer;
    std::optional<PlainMeasureKey> plain;
    // Made at the first measure the plain key does not answer.
    std::optional<TextMeasureRequest> request;
    std::optional<Unwrapped> unwrapped;
  };

  // The answer for node `owner`'s text at `lines`, from the layout held
  // under its plain key, else from the measure of its request.
  [[nodiscard]] LeafAnswer answer(KeptAnswer& kept, LeafLines lines, std::uint32_t owner);
  // Makes the slot node `owner`'s; false for a node that is no text.
  bool take_slot(KeptAnswer& kept, std::uint32_t owner);
  // Keeps an unwrapped layout the text context held, with its answer.
  static void keep_unwrapped(KeptAnswer& kept, const HeldPlainLayout& held,
                             const MeasureParams& params, LeafAnswer answer);

  std::span<const RetainedNode> nodes_;
  TextContext& text_;
  float scale_;
  MeasuredLeaves* leaves_;
  LeafTexts* read_;
  std::array<KeptAnswer, kKeptAnswers> kept_{};
};

// An elided layout and the bytes [start, end) of the element's text that
// its "…" stands for.
struct ElidedText {
  TextLayout layout;
  ByteRange cut;
};

// Right after flattening: hands the previous frame's paragraph lists to the
// nodes that continue them (editable or paragraph-laid texts) and its laid
// out texts to the nodes that kept their revision, and reports texts edited
// in place to the text context, whose trim then drops their stale layouts.
// `texts` lists the new list's texts in index order, so that no other node
// of either list is read. The runs the flatten moved out of the old list
// (`runs`, the moved ones among them) left placeholders there, which hold
// no text: the texts they brought are passed over unread. Answers the new
// nodes it gave a layout, ascending.
std::vector<std::uint32_t> carry_text_layouts(std::span<RetainedNode> old_nodes,
                                              std::span<RetainedNode> new_nodes,
                                              std::span<const std::uint32_t> texts,
                                              std::span<const ReuseRecord> runs, TextContext& text);

// Whether a text changed to `now` was edited in place rather than replaced:
// the common prefix and suffix cover at least half of the longer text.
[[nodiscard]] bool edited_in_place(std::string_view before, std::string_view now);

// The next value of the process-wide text generation, which a node takes
// whenever its paragraph list is replaced.
[[nodiscard]] std::uint64_t next_text_generation();

// What vouches for the texts of the runs a flatten moved over whole, as
// their old nodes stood, from the list the last commit applied, with
// nothing laid out over that list since: the report of its lay-out, and
// the texts of the new list the carry gave a layout.
struct CarriedTexts {
  std::span<const ReuseRecord> runs;
  const LaidTexts& last;
  std::span<const std::uint32_t> filled;
};

// Lays the text of each node at `texts` out at the width inside its
// insets and keeps it in the node; a text already laid out at that width,
// scale and font epoch stays as it is. A layout `leaves` kept at the same
// parameters serves as the one the text context would give, taken out.
// With `carried` and what the read-backs reached (`reach`), the texts of
// the carried runs that stand as the last lay-out left them are not read.
// Answers which texts it laid out.
LaidTexts lay_out_texts(TextContext& text, std::span<RetainedNode> nodes,
                        std::span<const std::uint32_t> texts, float scale, MeasuredLeaves&& leaves,
                        const CarriedTexts* carried = nullptr,
                        const ReadBackReach* reach = nullptr);

// The longest text with "…" within the line limit at `width` device
// pixels; none when the full layout already fits.
[[nodiscard]] std::optional<ElidedText> clamp_lines(TextContext& text, const TextSpec& spec,
                                                    float scale, float width,
                                                    const TextLayout& full);
// The longest single line with "…" at the end, middle or start that fits
// `width` device pixels.
[[nodiscard]] ElidedText ellipsize_line(TextContext& text, const TextSpec& spec, float scale,
                                        float width);

}  // namespace commit
}  // namespace tarn
