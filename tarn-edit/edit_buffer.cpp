#include "tarn-edit/edit_buffer.h"

#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/text_offsets.h"

namespace tarn {

namespace {

constexpr std::uint64_t kImeContextBytes = 1024;

std::vector<BlockStyle> plain_blocks(std::uint64_t count) {
  return std::vector<BlockStyle>(count, BlockStyle{BlockKind::PlainBlock, 0});
}

// Every offset of the buffer must fall between whole characters, so text
// that is not UTF-8 is stored with its ill-formed bytes replaced.
base::SecretText whole_characters(std::string_view text) {
  if (base::is_valid_utf8(text)) return base::SecretText(text);
  return base::SecretText(base::utf8_lossy(text));
}

}  // namespace

EditBuffer::EditBuffer(std::string_view initial) : text(whole_characters(initial)) {
  anchor = head = text.size();
  blocks = plain_blocks(line_feeds(text) + 1);
}

EditBuffer::EditBuffer(std::string&& initial)
    : EditBuffer(std::string_view(base::SecretText(std::move(initial)))) {}

EditBuffer EditBuffer::from_rich(std::string_view text, std::vector<EditSpan> styles,
                                 std::vector<BlockStyle> blocks,
                                 std::vector<std::uint32_t> soft_breaks) {
  EditBuffer b(text);
  b.styles = std::move(styles);
  b.soft_breaks = std::move(soft_breaks);
  for (BlockStyle& block : blocks) {
    if (block.kind == BlockKind::BulletItem || block.kind == BlockKind::NumberedItem)
      block.level = std::min<std::uint8_t>(block.level, 3);
  }
  b.blocks = std::move(blocks);
  b.normalize();
  return b;
}

EditBuffer::EditBuffer(const EditBuffer& other)
    : text(other.text),
      anchor(other.anchor),
      head(other.head),
      composition(other.composition),
      styles(other.styles),
      blocks(other.blocks),
      soft_breaks(other.soft_breaks),
      typing_styles(other.typing_styles),
      goal_x(other.goal_x),
      history(other.history),
      allowed_styles(other.allowed_styles),
      allowed_blocks(other.allowed_blocks),
      word_list(other.word_list),
      focused(other.focused),
      secure(other.secure),
      revealed(other.revealed),
      rich(other.rich),
      edited(other.edited),
      caret_upstream(other.caret_upstream),
      line_mode(other.line_mode),
      direction(other.direction),
      text_revision(other.text_revision) {
  normalize();
}

EditBuffer& EditBuffer::operator=(const EditBuffer& other) {
  if (this != &other) *this = EditBuffer(other);
  return *this;
}

EditBuffer::~EditBuffer() {
  text.clear();
  cancel_composition();
}

std::uint64_t EditBuffer::paragraph_count() const {
  return line_feeds(text) + 1;
}

bool EditBuffer::single_line() const {
  return line_mode == LineMode::SingleLine || (line_mode == LineMode::Auto && secure);
}

void EditBuffer::set_text(std::string_view new_text) {
  base::SecretText kept = whole_characters(new_text);
  if (kept.view() != text.view()) ++text_revision;
  text = std::move(kept);
  anchor = head = text.size();
  styles.clear();
  blocks = plain_blocks(secure ? 0 : paragraph_count());
  soft_breaks.clear();
  typing_styles.reset();
  cancel_composition();
  edited = false;
  history = std::make_shared<EditHistory>();
  if (!std::holds_alternative<GroupIdle>(group_start)) {
    if (secure)
      group_start = GroupSuspended{};
    else
      group_start = snapshot();
  }
}

void EditBuffer::set_selection(std::uint64_t a, std::uint64_t h) {
  anchor = floor_boundary(text, a);
  head = floor_boundary(text, h);
  snap_selection_to_pills();
  typing_styles.reset();
  goal_x.reset();
  caret_upstream = false;
}

void EditBuffer::set_caret(std::uint64_t offset) {
  set_selection(offset, offset);
}

void EditBuffer::snap_selection_to_pills() {
  if (std::none_of(styles.begin(), styles.end(), is_pill)) return;
  auto inside = [&](std::uint64_t at) {
    return std::find_if(styles.begin(), styles.end(), [&](const EditSpan& s) {
      return is_pill(s) && s.start < at && at < s.end;
    });
  };
  if (anchor == head) {
    auto pill = inside(head);
    if (pill == styles.end()) return;
    anchor = head = head - pill->start < pill->end - head ? pill->start : pill->end;
    return;
  }
  const std::uint64_t a = anchor;
  const std::uint64_t h = head;
  if (auto pill = inside(a); pill != styles.end()) anchor = h > a ? pill->start : pill->end;
  if (auto pill = inside(h); pill != styles.end()) head = h > a ? pill->end : pill->start;
}

std::pair<std::uint64_t, std::uint64_t> EditBuffer::selection_range() const {
  return {floor_boundary(text, std::min(anchor, head)),
          floor_boundary(text, std::max(anchor, head))};
}

std::string_view EditBuffer::selected_text() const {
  const auto [start, end] = selection_range();
  return text.substr(start, end - start);
}

std::pair<std::uint64_t, std::uint64_t> EditBuffer::line_range(std::uint64_t n) const {
  const std::string_view t = text;
  std::uint64_t start = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::size_t lf = t.find('\n', start);
    if (lf == std::string_view::npos) return {t.size(), t.size()};
    start = lf + 1;
  }
  const std::size_t lf = t.find('\n', start);
  return {start, lf == std::string_view::npos ? t.size() : lf};
}

std::vector<ParagraphInfo> EditBuffer::paragraphs() const {
  std::vector<ParagraphInfo> out;
  const std::string_view t = text;
  std::size_t count = 1;
  for (std::size_t lf = t.find('\n'); lf != std::string_view::npos; lf = t.find('\n', lf + 1))
    ++count;
  out.reserve(count);
  std::uint64_t start = 0;
  for (std::uint64_t index = 0;; ++index) {
    const std::size_t lf = t.find('\n', start);
    const std::uint64_t end = lf == std::string_view::npos ? t.size() : lf;
    ParagraphInfo p{index, start, end, BlockKind::PlainBlock, 0, false};
    if (index < blocks.size()) {
      p.kind = blocks[index].kind;
      p.level = blocks[index].level;
    }
    p.joined = std::binary_search(soft_breaks.begin(), soft_breaks.end(), index);
    out.push_back(p);
    if (lf == std::string_view::npos) return out;
    start = lf + 1;
  }
}

void EditBuffer::cancel_composition() {
  composition.reset();
}

std::optional<ImeContext> EditBuffer::ime_context() const {
  if (secure || composition) return std::nullopt;
  const std::string_view t = text;
  const auto [s, e] = selection_range();
  const std::uint64_t reach = s > kImeContextBytes ? s - kImeContextBytes : 0;
  std::uint64_t start = reach;
  if (s > 0) {
    const std::size_t lf = t.rfind('\n', s - 1);
    if (lf != std::string_view::npos) start = std::max<std::uint64_t>(lf + 1, reach);
  }
  while (start < s && !base::is_utf8_boundary(t, start))
    ++start;
  const std::size_t lf = t.find('\n', e);
  std::uint64_t end =
      std::min<std::uint64_t>(e + kImeContextBytes, lf == std::string_view::npos ? t.size() : lf);
  end = floor_boundary(t, end);
  return ImeContext{std::string(t.substr(start, end - start)), start, s - start, e - start};
}

std::optional<LinkSpan> text_range_slice(std::string_view text, const EditSpan& span) {
  if (span.kind != StyleKind::Link) return std::nullopt;
  if (span.start >= span.end || span.end > text.size()) return std::nullopt;
  if (!base::is_utf8_boundary(text, span.start) || !base::is_utf8_boundary(text, span.end))
    return std::nullopt;
  if (text.substr(span.start, span.end - span.start).find('\n') != std::string_view::npos)
    return std::nullopt;
  return LinkSpan{span.start, span.end, span.text};
}

std::vector<LinkSpan> collect_link_spans(const std::vector<EditSpan>& spans,
                                         std::string_view text) {
  std::vector<LinkSpan> out;
  for (const EditSpan& span : spans) {
    if (auto link = text_range_slice(text, span)) out.push_back(std::move(*link));
  }
  return out;
}

std::vector<LinkSpan> display_link_spans(const EditBuffer& buffer) {
  std::vector<LinkSpan> links = collect_link_spans(buffer.styles, buffer.text);
  if (!buffer.composition) return links;
  std::vector<LinkSpan> shown;
  for (const LinkSpan& link : links) {
    for (const DisplayRange& r : buffer.display_ranges(link.start, link.end))
      shown.push_back({r.start, r.end, link.target});
  }
  return shown;
}

}  // namespace tarn
