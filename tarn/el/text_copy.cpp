/*
 * Turns byte ranges of displayed text back into the text as it was written, plain or as HTML. For
 * HTML the range is cut at the edges of runs, links and strikes, so one set of marks holds for a
 * whole segment; a segment's text is then fetched without its hidden spans, escaped, wrapped in
 * tags and joined to its neighbours' anchor where the target is the same. The block functions
 * supply the tags around such fragments and need the neighbouring blocks to open and close tables.
 */
#include "tarn/el/text_copy.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "base/utf8.h"

namespace tarn {

namespace {

bool on_boundaries(std::string_view text, std::uint32_t a, std::uint32_t b) {
  // The size tests come first, so the boundary lookups see only offsets within the text.
  return a <= b && b <= text.size() && base::is_utf8_boundary(text, a) &&
         base::is_utf8_boundary(text, b);
}

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Only targets that open a web page or a mail: a scheme such as javascript:
// must never reach the clipboard's HTML, whatever else the target holds.
bool link_target_accepted(std::string_view target) {
  return starts_with_ascii_nocase(target, "http://") ||
         starts_with_ascii_nocase(target, "https://") ||
         starts_with_ascii_nocase(target, "mailto:");
}

template <class Range>
bool covers(const Range& r, std::uint32_t u, std::uint32_t v) {
  // The whole segment must lie inside: a range [0, 5) covers [3, 5) but not [3, 8). Cutting at the
  // range edges first is what keeps such straddling segments from losing their marks.
  return r.start <= u && v <= r.end;
}

struct SegmentMarks {
  bool code = false;
  bool strike = false;
  bool em = false;
  bool strong = false;
};

// Marks state a difference from the base text. With base weight 400 a run of 700 is strong; with
// base weight 700 it is not, and an italic run in italic text gets no em.
SegmentMarks marks_of(const TextSpec& spec, std::uint32_t u, std::uint32_t v) {
  SegmentMarks m;
  bool strong_found = false;
  for (const TextSpan& run : spec.runs) {
    if (!covers(run, u, v)) continue;
    m.code |= run.monospace;
    m.em |= run.italic && spec.italic == 0;
    // The first covering run that gives a weight decides, even when it decides against strong;
    // code and em instead add up over the covering runs.
    if (!strong_found && run.weight) {
      strong_found = true;
      m.strong = *run.weight >= 600.0f && spec.style.weight < 600.0f;
    }
  }
  if (spec.extras) {
    const auto& strikes = (*spec.extras)->strike_spans;
    m.strike = std::any_of(strikes.begin(), strikes.end(),
                           [&](const StrikeSpan& s) { return covers(s, u, v); });
  }
  return m;
}

std::vector<std::uint32_t> segment_boundaries(const TextSpec& spec, std::uint32_t a,
                                              std::uint32_t b) {
  // Starting from the ends, a range [0, 10) with a run [2, 5) yields 0, 2, 5, 10, hence three
  // segments. A reversed range loses all its edges below and yields none.
  std::vector<std::uint32_t> edges{a, b};
  for (const TextSpan& run : spec.runs) {
    edges.push_back(run.start);
    edges.push_back(run.end);
  }
  if (spec.extras) {
    for (const TextLink& l : (*spec.extras)->links) {
      edges.push_back(l.start);
      edges.push_back(l.end);
    }
    for (const StrikeSpan& s : (*spec.extras)->strike_spans) {
      edges.push_back(s.start);
      edges.push_back(s.end);
    }
  }
  std::erase_if(edges, [&](std::uint32_t e) {
    return e < a || e > b || !base::is_utf8_boundary(spec.text, e);
  });
  // unique drops only adjacent duplicates, so the sort must come first. A duplicate left in would
  // form an empty segment.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

std::string marked_up(std::string_view piece, const SegmentMarks& m) {
  std::string s;
  // Escaping comes before any tag is added, or the tags themselves would be escaped.
  for (char c : escape_html(piece)) {
    if (c == '\n') {
      s += "<br>";
    } else {
      s += c;
    }
  }
  auto wrap = [&](const char* open, const char* close) { s = open + s + close; };
  // Later wraps go outside earlier ones: strong code "x" becomes <strong><code>x</code></strong>.
  if (m.code) wrap("<code>", "</code>");
  if (m.strike) wrap("<s>", "</s>");
  if (m.em) wrap("<em>", "</em>");
  if (m.strong) wrap("<strong>", "</strong>");
  return s;
}

const TextLink* covering_link(const TextSpec& spec, std::uint32_t u, std::uint32_t v) {
  if (!spec.extras) return nullptr;
  for (const TextLink& l : (*spec.extras)->links) {
    // The first covering link in list order wins. The pointer borrows from the spec and lasts only
    // as long as its link list is unchanged.
    if (covers(l, u, v)) return &l;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string_view> source_text_slice(const TextSpec& spec, std::uint32_t a,
                                                  std::uint32_t b) {
  if (!spec.case_map) {
    if (!on_boundaries(spec.text, a, b)) return std::nullopt;
    return std::string_view(spec.text).substr(a, b - a);
  }
  const CaseMap& map = *spec.case_map;
  // The map needs at least one pair, and its pairs in ascending `mapped` order, since both
  // searches stop at the first match. The range widens to whole pairs: if "aßb" displays as "ASSB"
  // with pairs (mapped, source) 0-0, 1-1, 3-3, then [1, 2), half of the "SS", gives source [1, 3),
  // the whole "ß".
  std::uint32_t start = map.pairs.front().source;
  for (const CaseMap::Pair& p : map.pairs) {
    if (p.mapped > a) break;
    start = p.source;
  }
  std::uint32_t end = static_cast<std::uint32_t>(map.source.size());
  for (const CaseMap::Pair& p : map.pairs) {
    if (p.mapped >= b) {
      end = p.source;
      break;
    }
  }
  if (!on_boundaries(map.source, start, end)) return std::nullopt;
  return std::string_view(map.source).substr(start, end - start);
}

std::optional<std::string> text_for_range(const TextSpec& spec, std::uint32_t a, std::uint32_t b) {
  if (spec.secure) return std::nullopt;
  std::string out;
  // `p` is the first displayed byte not yet dealt with. For [0, 10) with [3, 4) hidden, [0, 3) and
  // then [4, 10) are appended. Hidden spans must come in order of their start, or one met late
  // would already have been copied.
  std::uint32_t p = a;
  auto append = [&](std::uint32_t from, std::uint32_t to) {
    std::optional<std::string_view> slice = source_text_slice(spec, from, to);
    if (slice) out += *slice;
    return slice.has_value();
  };
  if (spec.extras) {
    for (const ByteSpan& h : (*spec.extras)->hidden) {
      if (h.end <= a || h.start >= b) continue;
      if (p < h.start && !append(p, h.start)) return std::nullopt;
      // The max keeps `p` from stepping back when a hidden span lies inside an earlier one.
      p = std::max(p, h.end);
    }
  }
  if (p < b && !append(p, b)) return std::nullopt;
  return out;
}

std::string html_for_range(const TextSpec& spec, std::uint32_t a, std::uint32_t b) {
  auto length = static_cast<std::uint32_t>(spec.text.size());
  // Clamping keeps the boundary lookups on the edges within the text.
  a = std::min(a, length);
  b = std::min(b, length);
  std::vector<std::uint32_t> edges = segment_boundaries(spec, a, b);
  std::string out;
  // The target of the open anchor, borrowed from the text record's links.
  const std::string* open_target = nullptr;
  auto close_anchor = [&] {
    if (open_target) out += "</a>";
    open_target = nullptr;
  };
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    std::uint32_t u = edges[i], v = edges[i + 1];
    std::optional<std::string> piece = text_for_range(spec, u, v);
    // A secret or wholly hidden segment adds nothing and leaves an open anchor open, so a link is
    // not split around it.
    if (!piece || piece->empty()) continue;
    const TextLink* link = covering_link(spec, u, v);
    if (!link || !link_target_accepted(link->target)) {
      // The text of a link with a refused target is still written, just without an anchor.
      close_anchor();
    } else if (!open_target || *open_target != link->target) {
      close_anchor();
      // Escaping the quotes keeps the target inside its attribute.
      out += "<a href=\"" + escape_html(link->target) + "\">";
      open_target = &link->target;
    }
    out += marked_up(*piece, marks_of(spec, u, v));
  }
  close_anchor();
  return out;
}

namespace {

const HtmlTableCell* cell_of(const HtmlBlock* block) {
  // No neighbour and a neighbour that is not a cell both give null, so callers need one test for a
  // table's edge.
  return block ? std::get_if<HtmlTableCell>(block) : nullptr;
}

}  // namespace

// Open and close must see the same sequence of blocks, or the table tags will not balance. Cells
// at (table 1, row 0) and (table 1, row 1) give "<table><tr><td>", "</td></tr>", "<tr><td>",
// "</td></tr></table>".
void html_block_open(std::string& out, const HtmlBlock* previous, const HtmlBlock& block) {
  if (const auto* cell = std::get_if<HtmlTableCell>(&block)) {
    const HtmlTableCell* before = cell_of(previous);
    if (!before || before->table != cell->table) {
      out += "<table><tr>";
    } else if (before->row != cell->row) {
      out += "<tr>";
    }
    out += cell->header ? "<th>" : "<td>";
  } else if (std::holds_alternative<HtmlCodeBlock>(block)) {
    out += "<pre><code>";
  } else if (std::holds_alternative<HtmlParagraph>(block)) {
    out += "<p>";
  } else if (const auto* h = std::get_if<HtmlHeading>(&block)) {
    out += "<h" + std::to_string(h->level) + ">";
  }
}

void html_block_close(std::string& out, const HtmlBlock& block, const HtmlBlock* next) {
  if (const auto* cell = std::get_if<HtmlTableCell>(&block)) {
    out += cell->header ? "</th>" : "</td>";
    const HtmlTableCell* after = cell_of(next);
    if (after && after->table == cell->table) {
      if (after->row != cell->row) out += "</tr>";
    } else {
      out += "</tr></table>";
    }
  } else if (std::holds_alternative<HtmlCodeBlock>(block)) {
    out += "</code></pre>";
  } else if (std::holds_alternative<HtmlParagraph>(block)) {
    out += "</p>";
  } else if (const auto* h = std::get_if<HtmlHeading>(&block)) {
    out += "</h" + std::to_string(h->level) + ">";
  }
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is enough: the bytes of a multi-byte UTF-8 character never equal an ASCII
  // one.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The result views either `text` or `storage`, so both must outlive it. One byte replaces one
// byte, which keeps offsets valid.
std::string_view display_separators(std::string_view text, std::string& storage) {
  if (text.find_first_of("\x1f\x1e") == std::string_view::npos) return text;
  storage.assign(text);
  for (char& c : storage) {
    if (c == '\x1f') c = ' ';
    if (c == '\x1e') c = '\n';
  }
  return storage;
}

std::string_view skip_list_separators(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    base::Utf8Char c = base::decode_utf8(text, i);
    if (c.code_point != ',' && !u_isUWhiteSpace(static_cast<UChar32>(c.code_point))) break;
    i += c.length;
  }
  // Text made up only of separators gives an empty view; ", ,b" gives "b".
  return text.substr(i);
}

}  // namespace tarn
