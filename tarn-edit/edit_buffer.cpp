#include "tarn-edit/edit_buffer.h"

#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/secret.h"

namespace tarn {

namespace {

constexpr std::string_view kBullet = "\u2022";
constexpr std::size_t kFixedMaskBullets = 12;

std::size_t character_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += base::decode_utf8(text, i).length)
    ++n;
  return n;
}

std::string bullets(std::size_t n) {
  std::string out;
  out.reserve(n * kBullet.size());
  for (std::size_t i = 0; i < n; ++i)
    out += kBullet;
  return out;
}

}  // namespace

EditBuffer::~EditBuffer() {
  if (!secure) return;
  wipe_secret_buffer(text);
  for (EditStep& step : history)
    wipe_secret_buffer(step.text);
  if (composition) wipe_secret_buffer(composition->text);
}

std::string EditBuffer::display_text() const {
  if (secure && !revealed) {
    if (mask == SecureMask::Fixed) return text.empty() ? std::string() : bullets(kFixedMaskBullets);
    return bullets(character_count(text));
  }
  if (composition) {
    std::size_t at = std::min<std::size_t>(selection.caret, text.size());
    std::string shown = text;
    shown.insert(at, composition->text);
    return shown;
  }
  return text;
}

DisplaySpans EditBuffer::display_spans(const TextStyle&, const TextColors&) const {
  DisplaySpans spans;
  if (secure) return spans;
  TextSpan whole;
  whole.end = static_cast<std::uint32_t>(display_text().size());
  spans.runs.push_back(whole);
  return spans;
}

std::vector<DisplayRange> EditBuffer::display_ranges(std::uint64_t start, std::uint64_t end) const {
  return {{start, end}};
}

std::uint64_t EditBuffer::display_to_text_offset(std::uint64_t offset) const {
  if (!secure || revealed) return std::min<std::uint64_t>(offset, text.size());
  if (mask == SecureMask::Fixed) return text.size();
  std::uint64_t characters = offset / kBullet.size();
  std::size_t i = 0;
  for (std::uint64_t c = 0; c < characters && i < text.size(); ++c)
    i += base::decode_utf8(text, i).length;
  return i;
}

void EditBuffer::cancel_composition() {
  if (!composition) return;
  wipe_secret_buffer(composition->text);
  composition.reset();
}

void EditBuffer::seal_history() {
  history_open = false;
}

std::optional<LinkSpan> text_range_slice(std::string_view text, const RichItem& item) {
  if (item.kind != static_cast<std::uint8_t>(RichItemKind::Link)) return std::nullopt;
  if (item.start >= item.end || item.end > text.size()) return std::nullopt;
  if (!base::is_utf8_boundary(text, item.start) || !base::is_utf8_boundary(text, item.end))
    return std::nullopt;
  if (text.substr(item.start, item.end - item.start).find('\n') != std::string_view::npos)
    return std::nullopt;
  return LinkSpan{item.start, item.end, item.target};
}

std::vector<LinkSpan> collect_link_spans(const std::vector<RichItem>& items,
                                         std::string_view text) {
  std::vector<LinkSpan> spans;
  for (const RichItem& item : items) {
    if (auto span = text_range_slice(text, item)) spans.push_back(std::move(*span));
  }
  return spans;
}

std::vector<LinkSpan> collect_link_spans(const std::vector<RichItem>& items, std::string_view text,
                                         const Composition& composition, std::uint64_t at) {
  at = std::min<std::uint64_t>(at, text.size());
  std::string shown(text);
  shown.insert(at, composition.text);
  std::uint64_t length = composition.text.size();
  std::vector<RichItem> moved = items;
  for (RichItem& item : moved) {
    if (item.start >= at) item.start += length;
    if (item.end > at) item.end += length;
  }
  return collect_link_spans(moved, shown);
}

}  // namespace tarn
