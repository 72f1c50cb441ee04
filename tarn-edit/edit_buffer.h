#pragma once

// The text buffer of an editable field: its text, selection, marks,
// composition and undo history, and what the field displays of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarn-text/paint/text_colors.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

enum class RichItemKind : std::uint8_t { Link = 6 };

// A rich-text item of the buffer: a kind over a byte range of its text.
struct RichItem {
  std::uint8_t kind = 0;  // RichItemKind for the kinds editing knows
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string target;  // a link's target
};

struct EditSelection {
  std::uint32_t anchor = 0;
  std::uint32_t caret = 0;
};

// An input method's text, shown at the selection until it is committed.
struct Composition {
  std::string text;
  // Where the input method puts the caret inside the text, in bytes.
  std::optional<std::uint32_t> cursor;
};

// One undo step: the text and selection before it.
struct EditStep {
  std::string text;
  EditSelection selection;
};

enum class SecureMask : std::uint8_t { PerCharacter = 0, Fixed = 1 };

enum class EditLineMode : std::uint8_t { Single = 1, Multi = 2 };

// A byte range of the text with a link target.
struct LinkSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string target;

  friend bool operator==(const LinkSpan&, const LinkSpan&) = default;
};

// What a field shows of its buffer, for the text element that draws it.
struct DisplaySpans {
  std::vector<TextSpan> runs;
  std::vector<ByteSpan> strikes;
  std::vector<LinkSpan> links;
  std::vector<std::uint8_t> bytes;
};

struct DisplayRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const DisplayRange&, const DisplayRange&) = default;
};

struct EditBuffer {
  EditBuffer() = default;
  explicit EditBuffer(std::string initial) : text(std::move(initial)) {}
  EditBuffer(const EditBuffer&) = default;
  EditBuffer& operator=(const EditBuffer&) = default;
  // A secret text is zeroed before its memory is returned.
  ~EditBuffer();

  [[nodiscard]] std::string display_text() const;
  [[nodiscard]] DisplaySpans display_spans(const TextStyle& style, const TextColors& colors) const;
  // The ranges of the displayed text that show [start, end) of the text.
  [[nodiscard]] std::vector<DisplayRange> display_ranges(std::uint64_t start,
                                                         std::uint64_t end) const;
  [[nodiscard]] std::uint64_t display_to_text_offset(std::uint64_t offset) const;
  void cancel_composition();
  void seal_history();

  std::string text;
  EditSelection selection;
  std::vector<std::uint32_t> marks;
  std::optional<Composition> composition;
  std::vector<EditStep> history;
  bool history_open = false;
  std::vector<RichItem> rich_items;
  std::optional<std::vector<RichItem>> rich_source;
  std::vector<std::array<std::uint8_t, 2>> line_attrs;  // per line; first byte: has an attribute
  std::vector<std::uint32_t> word_list;
  bool secure = false;
  bool revealed = false;
  SecureMask mask = SecureMask::PerCharacter;
  bool focused = false;
  EditLineMode line_mode = EditLineMode::Multi;
};

// A link item as a span of `text`: none unless it is a link, non-empty, on
// character boundaries of the text and without a line feed.
std::optional<LinkSpan> text_range_slice(std::string_view text, const RichItem& item);

// The link items of a text as spans, by `text_range_slice`.
std::vector<LinkSpan> collect_link_spans(const std::vector<RichItem>& items, std::string_view text);
// The same for a buffer whose composition stands at the caret.
std::vector<LinkSpan> collect_link_spans(const std::vector<RichItem>& items, std::string_view text,
                                         const Composition& composition, std::uint64_t at);

}  // namespace tarn
