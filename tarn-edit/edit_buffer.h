#pragma once

// The text buffer of an editable field: its text, selection, style spans,
// block styles, composition, options and shared undo history, and what the
// field displays of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/secret.h"
#include "tarn-edit/composition_clause.h"
#include "tarn-edit/history.h"
#include "tarn-edit/marks.h"
#include "tarn-text/paint/text_colors.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// `Auto`: single line when secure, else multi-line.
enum class LineMode : std::uint8_t { Auto = 0, SingleLine = 1, MultiLine = 2 };

// A buffer's base direction; `Auto` takes the first strong character's.
enum class EditDirection : std::uint8_t { Ltr = 0, Rtl = 1, Auto = 2 };

// An input method's text, shown in place of the selection until it is
// committed; never empty while it exists.
struct Composition {
  base::SecretText text;
  // The input method's caret (start = end) or highlighted range in `text`.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> cursor;
  std::vector<CompositionClause> clauses;
};

// Whether an edit group is open; while it is not idle, single edits record
// no undo step.
struct GroupIdle {};
struct GroupSuspended {};  // a group that was open when the buffer became secure
using GroupStart = std::variant<GroupIdle, EditSnapshot, GroupSuspended>;

// One paragraph of `EditBuffer::paragraphs`; `end` excludes the line feed.
struct ParagraphInfo {
  std::uint64_t index = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  BlockKind kind = BlockKind::PlainBlock;
  std::uint8_t level = 0;
  bool joined = false;
};

// What an edit leaves to the runtime; empty for every key that does nothing.
struct EditOutcome {
  std::optional<std::string> copied;  // for the clipboard
  // The copied selection as an HTML fragment, beside the text.
  std::optional<std::string> copied_html = std::nullopt;
  bool submit = false;
  bool dismiss = false;
};

// The text around the selection an input method reads.
struct ImeContext {
  std::string text;
  std::uint64_t offset = 0;
  std::uint64_t selection_start = 0;
  std::uint64_t selection_end = 0;
};

// The text a field shows, and where the composition stands in it.
struct DisplayText {
  std::string text;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> composition;
};

// A byte range of the text with a link target.
struct LinkSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string target;

  friend bool operator==(const LinkSpan&, const LinkSpan&) = default;
};

struct DisplayRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const DisplayRange&, const DisplayRange&) = default;
};

struct DisplayStyles;
struct FieldTheme;

struct EditBuffer {
  EditBuffer() : EditBuffer(std::string_view()) {}
  explicit EditBuffer(std::string_view initial);
  explicit EditBuffer(const char* initial) : EditBuffer(std::string_view(initial)) {}
  // Takes the string over; its plain storage is wiped.
  explicit EditBuffer(std::string&& initial);
  [[nodiscard]] static EditBuffer from_rich(std::string_view text, std::vector<EditSpan> styles,
                                            std::vector<BlockStyle> blocks,
                                            std::vector<std::uint32_t> soft_breaks = {});
  // A copy is a clone: deep, sharing the history, with no open group.
  EditBuffer(const EditBuffer& other);
  EditBuffer& operator=(const EditBuffer& other);
  EditBuffer(EditBuffer&&) noexcept = default;
  EditBuffer& operator=(EditBuffer&&) noexcept = default;
  ~EditBuffer();
  [[nodiscard]] EditBuffer clone() const { return *this; }

  // The record.
  void set_text(std::string_view text);
  void set_selection(std::uint64_t anchor, std::uint64_t head);
  void set_caret(std::uint64_t offset);
  void snap_selection_to_pills();
  void clear_typing_styles() { typing_styles.reset(); }
  [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> selection_range() const;
  [[nodiscard]] std::string_view selected_text() const;
  [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> line_range(std::uint64_t n) const;
  [[nodiscard]] std::vector<ParagraphInfo> paragraphs() const;
  [[nodiscard]] std::uint64_t paragraph_count() const;
  void cancel_composition();
  [[nodiscard]] std::optional<ImeContext> ime_context() const;
  [[nodiscard]] bool single_line() const;

  // Spans and normalisation.
  void normalize();
  void normalize_styles();
  [[nodiscard]] std::vector<StyleMark> inherited_styles_at(std::uint64_t caret) const;
  [[nodiscard]] std::vector<StyleMark> active_styles() const;

  // Undo.
  [[nodiscard]] EditSnapshot snapshot() const;
  void record_edit(std::optional<EditSnapshot> snapshot, StepKind kind);
  void seal_history();
  void undo();
  void redo();

  // Replacing text.
  void replace_range(std::uint64_t start, std::uint64_t end, std::string_view text, StepKind kind);
  void splice(std::uint64_t start, std::uint64_t end, std::string_view text,
              const std::vector<StyleMark>& inherited, std::optional<BlockStyle> new_block,
              bool soft);
  void replace_selection(std::string_view text);

  // Secure fields and what a field displays.
  void set_secure(bool on);
  [[nodiscard]] std::string masked_text() const;
  [[nodiscard]] DisplayText display_text() const;
  [[nodiscard]] std::uint64_t text_to_display_offset(std::uint64_t offset) const;
  [[nodiscard]] std::uint64_t display_to_text_offset(std::uint64_t offset) const;
  [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> text_to_display_range(
      std::uint64_t start, std::uint64_t end) const;
  // The ranges of the displayed text that show [start, end) of the text.
  [[nodiscard]] std::vector<DisplayRange> display_ranges(std::uint64_t start,
                                                         std::uint64_t end) const;
  // What a rich field draws of the styles; nothing for a secret.
  [[nodiscard]] DisplayStyles display_styles(float base_weight, const FieldTheme& theme) const;

  // Text from outside.
  EditOutcome insert_text(std::string_view text);
  void insert_typed(std::string_view text);
  EditOutcome paste(std::string_view html, std::string_view plain, bool keep_pills);
  // The selection as an HTML fragment; empty for no selection or a secret.
  [[nodiscard]] std::string selection_html() const;

  base::SecretText text;
  std::uint64_t anchor = 0;
  std::uint64_t head = 0;  // the caret
  std::optional<Composition> composition;
  std::vector<EditSpan> styles;
  std::vector<BlockStyle> blocks;          // one per paragraph
  std::vector<std::uint32_t> soft_breaks;  // paragraphs joined to the one before
  std::optional<TypingStyles> typing_styles;
  GroupStart group_start;
  std::optional<float> goal_x;
  std::shared_ptr<EditHistory> history = std::make_shared<EditHistory>();
  std::optional<std::uint16_t> allowed_styles;  // bits over StyleKind
  std::optional<std::uint8_t> allowed_blocks;   // bits over BlockKind
  std::vector<std::uint32_t> word_list;         // misspelled words, for the marks
  bool focused = false;
  bool secure = false;
  bool revealed = false;
  bool rich = false;
  bool edited = false;
  bool caret_upstream = false;
  LineMode line_mode = LineMode::Auto;
  EditDirection direction = EditDirection::Auto;
  // Moves each time one of the buffer's own operations changes the bytes
  // of `text`, and only then, so a reader that kept it knows whether the
  // text changed without keeping a copy of it. Writing `text` directly
  // leaves it where it is.
  std::uint64_t text_revision = 0;

 private:
  // Puts `t` in place of the `n` bytes of `text` at `start`.
  void replace_text(std::uint64_t start, std::uint64_t n, std::string_view t);
  EditHistory& own_history();
  // The two ways a rich paste lands: paragraphs kept, or one line.
  void paste_paragraphs(const EditBuffer& parsed);
  void paste_flattened(const EditBuffer& parsed);
  void restore(const StepState& side);
  void replay_step(bool undoing);
};

// Which characters of `text` a field keeps, as whole characters.
[[nodiscard]] base::SecretText filter_field_text(bool secure, LineMode line_mode,
                                                 std::string_view text);
// Appends the characters of `text` a single-line field keeps.
void keep_single_line(base::SecretText& out, std::string_view text);
// Whether typed text holds a character the field could keep.
[[nodiscard]] bool accepts_any(std::string_view text, bool secure, LineMode line_mode);

// A link span as a span of `text`: none unless it is a link, non-empty, on
// character boundaries of the text and without a line feed.
std::optional<LinkSpan> text_range_slice(std::string_view text, const EditSpan& span);

// The link spans of a text, by `text_range_slice`.
std::vector<LinkSpan> collect_link_spans(const std::vector<EditSpan>& spans, std::string_view text);
// The buffer's link spans in display offsets: around a composition a
// link keeps its parts outside the replaced selection.
std::vector<LinkSpan> display_link_spans(const EditBuffer& buffer);

}  // namespace tarn
