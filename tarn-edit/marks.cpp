/*
 * Keeps a buffer's inline spans, block kinds and soft breaks in step with its text.
 * `EditBuffer::normalize` settles the selection first, then the block list, then the spans,
 * because spans are cut by the blocks around them. `shift_styles` only carries spans through a
 * replacement and may leave touching pieces; `normalize` joins those afterwards.
 * `inherited_styles_at` and `active_styles` read the resulting list to tell what new text receives
 * and what the selection shows.
 */
#include "tarn-edit/marks.h"

#include <algorithm>
#include <array>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/text_offsets.h"

namespace tarn {

namespace {

bool is_list(BlockKind kind) {
  return kind == BlockKind::BulletItem || kind == BlockKind::NumberedItem;
}

bool kind_allowed(std::optional<std::uint16_t> mask, StyleKind kind) {
  // No mask allows every kind. The shift binds tighter than `&`, so a mask of 5 (bits 0 and 2)
  // allows Bold and Underline only.
  return !mask || (*mask >> static_cast<std::uint32_t>(kind) & 1u) != 0;
}

bool by_range(const EditSpan& a, const EditSpan& b) {
  return a.start != b.start ? a.start < b.start : a.end < b.end;
}

bool by_range_and_tag(const EditSpan& a, const EditSpan& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.end != b.end) return a.end < b.end;
  return a.kind < b.kind;
}

// The byte ranges of code-block paragraphs, each with its line feed.
std::vector<std::pair<std::uint64_t, std::uint64_t>> code_ranges(std::string_view text,
                                                                 const std::vector<BlockStyle>& b) {
  // The ranges come out ascending and disjoint, which the binary search in `cut_out_code` relies
  // on. For "a\nb" with a code block second, the result is [2, 3); an empty last code paragraph
  // gives no range.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < b.size() && start <= text.size(); ++i) {
    const std::size_t lf = text.find('\n', start);
    const std::uint64_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    if (b[i].kind == BlockKind::CodeBlock && start < end) ranges.emplace_back(start, end);
    if (lf == std::string_view::npos) break;
    start = end;
  }
  return ranges;
}

// The parts of each span outside code paragraphs.
std::vector<EditSpan> cut_out_code(
    std::vector<EditSpan> spans, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& code) {
  std::vector<EditSpan> out;
  for (EditSpan& span : spans) {
    // Finds the first code range that ends after the span starts; one ending exactly at the start
    // doesn't touch it. A span [0, 10) over code [3, 5) yields [0, 3) here and [5, 10) after the
    // loop.
    auto range = std::upper_bound(code.begin(), code.end(), span.start,
                                  [](std::uint64_t at, const auto& r) { return at < r.second; });
    for (; range != code.end() && range->first < span.end; ++range) {
      if (span.start < range->first) {
        EditSpan left = span;
        left.end = range->first;
        out.push_back(std::move(left));
      }
      span.start = std::max(span.start, range->second);
    }
    // A span that ends inside code has its start moved to or past its end by now, so nothing is
    // left of it.
    if (span.start < span.end) out.push_back(std::move(span));
  }
  return out;
}

void merge_touching(std::vector<EditSpan>& group) {
  std::stable_sort(group.begin(), group.end(), by_range);
  std::vector<EditSpan> out;
  for (EditSpan& span : group) {
    // Touching counts as well as overlapping: [0, 3) and [3, 5) become [0, 5). The maximum matters
    // for a nested span, which ends before the one that holds it. Texts aren't compared, so this
    // suits only the kinds without one.
    if (!out.empty() && span.start <= out.back().end) {
      out.back().end = std::max(out.back().end, span.end);
      continue;
    }
    out.push_back(std::move(span));
  }
  group = std::move(out);
}

// A later link wins where links overlap.
void rebuild_overlapping_links(std::vector<EditSpan>& links) {
  // List order is precedence here, so the input must not be sorted by range first. With [0, 10)
  // accepted and a later link [3, 6), the earlier one is left as [0, 3) and [6, 10), both keeping
  // its target.
  std::vector<EditSpan> accepted;
  for (EditSpan& link : links) {
    std::vector<EditSpan> kept;
    for (EditSpan& a : accepted) {
      if (!(a.start < link.end && link.start < a.end)) {
        kept.push_back(std::move(a));
        continue;
      }
      if (a.start < link.start) {
        EditSpan left = a;
        left.end = link.start;
        kept.push_back(std::move(left));
      }
      if (a.end > link.end) {
        a.start = link.end;
        kept.push_back(std::move(a));
      }
    }
    kept.push_back(std::move(link));
    accepted = std::move(kept);
  }
  links = std::move(accepted);
}

void normalize_links(std::vector<EditSpan>& links) {
  // Overlap is looked for in a sorted copy because `links` must keep its order for the rebuild.
  // Checking neighbours is enough: if two spans sorted by start overlap, the first also overlaps
  // its direct successor.
  std::vector<EditSpan> sorted = links;
  std::stable_sort(sorted.begin(), sorted.end(), by_range);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].start < sorted[i - 1].end) {
      rebuild_overlapping_links(links);
      break;
    }
  }
  std::stable_sort(links.begin(), links.end(), by_range);
  std::vector<EditSpan> out;
  for (EditSpan& link : links) {
    // Only links with the same target join. Links to different targets may touch and stay
    // separate.
    if (!out.empty() && out.back().text == link.text && link.start <= out.back().end) {
      out.back().end = std::max(out.back().end, link.end);
      continue;
    }
    out.push_back(std::move(link));
  }
  links = std::move(out);
}

void normalize_pills(std::vector<EditSpan>& pills, std::string_view text) {
  std::stable_sort(pills.begin(), pills.end(), by_range);
  std::vector<EditSpan> out;
  std::uint64_t last_end = 0;
  for (EditSpan& pill : pills) {
    // A pill is kept or dropped whole, never trimmed or merged. Only kept pills move `last_end`,
    // so of [0, 4), [2, 6) and [5, 8) the first and third stay.
    if (pill.start < last_end) continue;
    if (text.substr(pill.start, pill.end - pill.start).find('\n') != std::string_view::npos)
      continue;
    last_end = pill.end;
    out.push_back(std::move(pill));
  }
  pills = std::move(out);
}

bool starts_paragraph(std::string_view text, std::uint64_t c) {
  return c == 0 || text[c - 1] == '\n';
}

}  // namespace

bool same_block(const BlockStyle& a, const BlockStyle& b) {
  // Two plain blocks with levels 0 and 2 are equal; two bullet items with those levels are not.
  return a.kind == b.kind && (!is_list(a.kind) || a.level == b.level);
}

bool same_blocks(const std::vector<BlockStyle>& a, const std::vector<BlockStyle>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_block);
}

std::vector<StyleMark> styles_covering(const std::vector<EditSpan>& spans, std::uint64_t offset) {
  std::vector<StyleMark> out;
  for (const EditSpan& s : spans) {
    if (s.start <= offset && offset < s.end) out.push_back(s.mark());
  }
  return out;
}

// The result isn't normalized. Replacing [2, 4) by three bytes moves [5, 8) to [6, 9) and splits
// [0, 6) into [0, 2) and [5, 7); the gap is styled only through `inherited`.
std::vector<EditSpan> shift_styles(const std::vector<EditSpan>& spans, std::uint64_t rs,
                                   std::uint64_t re, std::string_view inserted,
                                   const std::vector<StyleMark>& inherited) {
  const std::uint64_t n = inserted.size();
  std::vector<EditSpan> out;
  out.reserve(spans.size() + inherited.size());
  for (const EditSpan& span : spans) {
    // For a pure insertion `rs == re`, so a span ending at the caret stays put and one starting
    // there moves; neither grows by itself.
    if (span.end <= rs) {
      out.push_back(span);
    } else if (span.start >= re) {
      EditSpan moved = span;
      moved.start = moved.start - re + rs + n;
      moved.end = moved.end - re + rs + n;
      out.push_back(std::move(moved));
    } else if (span.kind != StyleKind::Pill) {
      if (span.start < rs) {
        EditSpan left = span;
        left.end = rs;
        out.push_back(std::move(left));
      }
      if (span.end > re) {
        EditSpan right = span;
        right.start = rs + n;
        right.end = span.end - re + rs + n;
        out.push_back(std::move(right));
      }
    }
  }
  if (n == 0) return out;
  // Only spans carried over count as existing text, not those appended below. A line feed at 3
  // inside bold [0, 6) leaves a right part starting at 4, so the break is bold; at the end of the
  // bold it is not.
  const std::size_t kept = out.size();
  for (const StyleMark& mark : inherited) {
    if (mark.kind == StyleKind::Pill) continue;
    if (inserted == "\n") {
      // A line break continues a style only into text that already has it.
      const bool continues =
          std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(kept),
                      [&](const EditSpan& s) { return s.mark() == mark && s.start >= rs + 1; });
      if (!continues) continue;
    }
    out.push_back(EditSpan{mark.kind, mark.text, rs, rs + n});
  }
  return out;
}

void EditBuffer::normalize() {
  anchor = floor_boundary(text, anchor);
  head = floor_boundary(text, head);
  // A secure buffer holds no formatting at all, so later steps that index `blocks` are skipped.
  if (secure) {
    styles.clear();
    blocks.clear();
    soft_breaks.clear();
    typing_styles.reset();
    return;
  }
  const std::uint64_t count = paragraph_count();
  // From here there is exactly one block for each paragraph, so `blocks[paragraph]` below is in
  // range.
  blocks.resize(count, BlockStyle{BlockKind::PlainBlock, 0});
  if (allowed_blocks) {
    for (BlockStyle& b : blocks) {
      if ((*allowed_blocks >> static_cast<unsigned>(b.kind) & 1u) == 0)
        b = {BlockKind::PlainBlock, 0};
    }
  }
  // `splice` searches this list by bisection, so it must be sorted. Paragraph 0 has none before it
  // to join, and an index at or past the count names no paragraph.
  std::stable_sort(soft_breaks.begin(), soft_breaks.end());
  soft_breaks.erase(std::unique(soft_breaks.begin(), soft_breaks.end()), soft_breaks.end());
  std::erase_if(soft_breaks, [&](std::uint32_t i) { return i == 0 || i >= count; });
  normalize_styles();
  snap_selection_to_pills();
  if (typing_styles) {
    // Compared after the selection has reached its final place: if a step above moved the caret,
    // the typing styles no longer belong to it and are dropped.
    const bool here = typing_styles->anchor == anchor && typing_styles->head == head;
    const std::uint64_t paragraph = paragraph_of(text, anchor);
    if (!here || blocks[paragraph].kind == BlockKind::CodeBlock) {
      typing_styles.reset();
    } else {
      std::erase_if(typing_styles->kinds,
                    [&](const StyleMark& m) { return !kind_allowed(allowed_styles, m.kind); });
    }
  }
}

void EditBuffer::normalize_styles() {
  // A plain text's spans stay none; every key and copy of it comes here.
  if (styles.empty()) return;
  std::erase_if(styles, [&](const EditSpan& s) { return !kind_allowed(allowed_styles, s.kind); });
  for (EditSpan& s : styles) {
    s.start = floor_boundary(text, s.start);
    s.end = floor_boundary(text, s.end);
  }
  // Must follow the rounding, which can empty a span: [1, 2) inside a three-byte character becomes
  // [0, 0).
  std::erase_if(styles, [](const EditSpan& s) { return s.start >= s.end; });
  if (std::any_of(blocks.begin(), blocks.end(),
                  [](const BlockStyle& b) { return b.kind == BlockKind::CodeBlock; }))
    styles = cut_out_code(std::move(styles), code_ranges(text, blocks));
  // Each kind is cleaned by its own rule, so bold and italic may overlap freely while links and
  // pills may not overlap their own kind.
  std::array<std::vector<EditSpan>, kStyleKindCount> groups;
  for (EditSpan& s : styles)
    groups[static_cast<std::uint32_t>(s.kind)].push_back(std::move(s));
  for (std::uint32_t tag = 0; tag <= static_cast<std::uint32_t>(StyleKind::Code); ++tag)
    merge_touching(groups[tag]);
  normalize_links(groups[static_cast<std::uint32_t>(StyleKind::Link)]);
  normalize_pills(groups[static_cast<std::uint32_t>(StyleKind::Pill)], text);
  styles.clear();
  for (std::vector<EditSpan>& group : groups)
    std::move(group.begin(), group.end(), std::back_inserter(styles));
  // The fixed order lets `replace_range` compare span lists with `==` to see whether an edit
  // changed any style.
  std::stable_sort(styles.begin(), styles.end(), by_range_and_tag);
}

std::vector<StyleMark> EditBuffer::inherited_styles_at(std::uint64_t c) const {
  std::vector<StyleMark> out;
  if (styles.empty() || c > text.size() || starts_paragraph(text, c)) return out;
  const std::uint64_t paragraph = paragraph_of(text, c);
  if (paragraph < blocks.size() && blocks[paragraph].kind == BlockKind::CodeBlock) return out;
  std::array<bool, kStyleKindCount> seen{};
  for (const EditSpan& s : styles) {
    // The caret takes the style of the character before it, the reverse of `styles_covering`: with
    // bold over [0, 3), offset 3 inherits bold and offset 0 does not.
    if (s.kind == StyleKind::Pill || !(s.start < c && c <= s.end)) continue;
    bool& once = seen[static_cast<std::uint32_t>(s.kind)];
    if (once) continue;
    once = true;
    out.push_back(s.mark());
  }
  return out;
}

std::vector<StyleMark> EditBuffer::active_styles() const {
  const auto [s, e] = selection_range();
  std::vector<StyleMark> out;
  // A style is active only if a single span covers the whole selection, which works because
  // `normalize` has joined touching spans.
  if (s < e) {
    for (const EditSpan& span : styles) {
      if (span.start <= s && span.end >= e &&
          std::find(out.begin(), out.end(), span.mark()) == out.end())
        out.push_back(span.mark());
    }
    return out;
  }
  const std::uint64_t paragraph = paragraph_of(text, s);
  if (paragraph < blocks.size() && blocks[paragraph].kind == BlockKind::CodeBlock) return out;
  // Typing styles outrank inherited ones even when empty, so a style switched off at the caret
  // stays off.
  if (typing_styles && typing_styles->anchor == anchor && typing_styles->head == head)
    return typing_styles->kinds;
  return inherited_styles_at(s);
}

}  // namespace tarn
