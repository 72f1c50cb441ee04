/*
 * Writes a range of an EditBuffer as an HTML fragment, with extra line feeds and breaks where
 * reading it back would lose an empty line. HtmlExport clips the paragraphs to the range, settles
 * their directions, and then lets one writer per kind of block consume blocks and return the index
 * of the next. Block text goes through write_block_content, which cuts it at pills, and
 * write_inline_html, which cuts it at style boundaries. They share one StyleSweep with its scratch
 * vectors and append to one output string.
 */
#include "tarn-edit/html_serialize.h"

#include <algorithm>
#include <optional>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/html_text.h"
#include "tarn-edit/style_sweep.h"

namespace tarn {

namespace {

bool is_list_item(BlockKind kind) {
  return kind == BlockKind::BulletItem || kind == BlockKind::NumberedItem;
}

// The result starts with a space so it can follow a tag name directly, and is empty when there is
// no direction to state.
std::string_view direction_attribute(const std::optional<StrongDirection>& direction) {
  if (!direction || *direction == StrongDirection::None) return {};
  return *direction == StrongDirection::RightToLeft ? " dir=\"rtl\"" : " dir=\"ltr\"";
}

void open_inline_tag(const EditSpan& span, std::string& out) {
  switch (span.kind) {
    case StyleKind::Link:
      out += "<a href=\"";
      escape_html_text(span.text, out);
      out += "\">";
      break;
    case StyleKind::Bold:
      out += "<strong>";
      break;
    case StyleKind::Italic:
      out += "<em>";
      break;
    case StyleKind::Underline:
      out += "<u>";
      break;
    case StyleKind::Strikethrough:
      out += "<s>";
      break;
    case StyleKind::Code:
      out += "<code>";
      break;
    // No tag here, because write_block_content puts the span element around a pill itself.
    case StyleKind::Pill:
      break;
  }
}

void close_inline_tag(StyleKind kind, std::string& out) {
  switch (kind) {
    case StyleKind::Link:
      out += "</a>";
      break;
    case StyleKind::Bold:
      out += "</strong>";
      break;
    case StyleKind::Italic:
      out += "</em>";
      break;
    case StyleKind::Underline:
      out += "</u>";
      break;
    case StyleKind::Strikethrough:
      out += "</s>";
      break;
    case StyleKind::Code:
      out += "</code>";
      break;
    case StyleKind::Pill:
      break;
  }
}

// Stable, by `inline_tag_rank`; an insertion sort, since a range is
// seldom inside more than a few styles.
void sort_by_rank(std::vector<const EditSpan*>& spans) {
  for (std::size_t i = 1; i < spans.size(); ++i) {
    const EditSpan* span = spans[i];
    std::size_t j = i;
    // The strict comparison leaves equal ranks in their order. Code, Bold, Link with ranks 5, 1, 0
    // become Link, Bold, Code.
    for (; j > 0 && inline_tag_rank(spans[j - 1]->kind) > inline_tag_rank(span->kind); --j)
      spans[j] = spans[j - 1];
    spans[j] = span;
  }
}

// The blocks of an export and how to write them, in order.
class HtmlExport {
 public:
  HtmlExport(const EditBuffer& buffer, std::uint64_t start, std::uint64_t end)
      : buffer_(buffer), styles_(buffer.styles), paragraphs_(buffer.paragraphs()) {
    const std::uint64_t len = buffer.text.size();
    s_ = std::min(start, len);
    e_ = std::min(end, len);
    whole_end_ = std::max(s_, e_);
    // Compares the start as it was given, so one beyond the text also makes an empty range. For a
    // reversed range such as 5 to 3, s_ and whole_end_ are both 5 and the export acts on that one
    // position.
    empty_range_ = start >= e_;
  }

  std::string run() {
    // An empty range gives nothing if the whole buffer is plain. Otherwise it goes on, and the
    // paragraph at that position is written as an empty block of its kind.
    if (empty_range_ &&
        std::all_of(buffer_.blocks.begin(), buffer_.blocks.end(),
                    [](const BlockStyle& b) { return b.kind == BlockKind::PlainBlock; }))
      return {};
    // The blocks must be collected first: the directions are stored per block, and the reserved
    // size is worked out from them.
    collect_blocks();
    decide_directions();
    reserve_output();
    std::size_t i = 0;
    while (i < blocks_.size())
      i = write_block(i);
    return std::move(out_);
  }

 private:
  void collect_blocks() {
    const std::uint64_t len = buffer_.text.size();
    // At most the paragraphs from the one holding s to the last starting
    // by E.
    const auto first = std::ranges::lower_bound(paragraphs_, s_, {}, &ParagraphInfo::end);
    const auto last = std::ranges::upper_bound(paragraphs_, whole_end_, {}, &ParagraphInfo::start);
    if (first < last) blocks_.reserve(static_cast<std::size_t>(last - first));
    for (const ParagraphInfo& p : paragraphs_) {
      const std::uint64_t ps = p.start;
      const std::uint64_t pe = p.end;
      const std::uint64_t pe_next = pe < len ? pe + 1 : pe;
      if (ps > whole_end_ || pe_next < s_) continue;
      const std::uint64_t bs = std::max(s_, ps);
      const std::uint64_t be = std::min(whole_end_, pe);
      if (bs > be) continue;
      // A paragraph the range merely touches at an edge is left out, while an empty one inside it
      // is kept. In "ab", line feed, "cd" with the range 2 to 5, the first paragraph would give 2
      // to 2 but starts before the range, so only "cd" is written.
      if (!empty_range_ && bs == be && !(ps >= s_ && pe <= whole_end_)) continue;
      // A line that starts at or before the range start has nothing exported before it, so it
      // loses its join.
      blocks_.push_back({p.index, bs, be, p.kind, p.level, p.joined && ps > s_});
    }
  }

  // Room for the text escaped and the tags around it: pages never written
  // cost nothing, while growing once more would copy the whole output.
  void reserve_output() {
    std::uint64_t text = 0;
    for (const ExportBlock& block : blocks_)
      text += block.end - block.start;
    // An estimate, not a limit: 100 of text in 3 blocks reserves 296, and the string still grows
    // if the tags need more.
    out_.reserve(2 * text + 32 * blocks_.size());
  }

  void decide_directions() {
    // Works on all paragraphs and not just the exported ones, because a paragraph without a
    // direction of its own takes the one before it, which may lie outside the range.
    const std::vector<StrongDirection> directions = paragraph_directions(paragraphs_, buffer_);
    const bool any_rtl = std::any_of(blocks_.begin(), blocks_.end(), [&](const ExportBlock& b) {
      return b.kind != BlockKind::CodeBlock && directions[b.index] == StrongDirection::RightToLeft;
    });
    attributes_.assign(blocks_.size(), std::nullopt);
    // Without a right-to-left block outside code, no block gets an attribute. With one, each block
    // states its own direction, and code is always written left to right.
    if (!any_rtl) return;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      attributes_[i] = blocks_[i].kind == BlockKind::CodeBlock ? StrongDirection::LeftToRight
                                                               : directions[blocks_[i].index];
    }
  }

  [[nodiscard]] std::string_view attribute(std::size_t i) const {
    return direction_attribute(attributes_[i]);
  }

  // Each case returns an index greater than i, which is what ends the loop in run.
  std::size_t write_block(std::size_t i) {
    switch (blocks_[i].kind) {
      case BlockKind::PlainBlock:
        return write_joined(i, "p");
      case BlockKind::Quote:
        return write_joined(i, "blockquote");
      case BlockKind::CodeBlock:
        return write_code(i);
      case BlockKind::BulletItem:
      case BlockKind::NumberedItem:
        return write_lists(i);
    }
    return i + 1;
  }

  // A paragraph or quote with the blocks joined to it by line breaks.
  std::size_t write_joined(std::size_t i, std::string_view tag) {
    out_ += '<';
    out_ += tag;
    out_ += attribute(i);
    out_ += '>';
    write_block_content(buffer_, styles_, blocks_[i].start, blocks_[i].end, out_);
    std::size_t next = i + 1;
    // A joined line of another kind stops the run and gets an element of its own. The lines taken
    // in share the direction attribute of the first.
    while (next < blocks_.size() && blocks_[next].joined && blocks_[next].kind == blocks_[i].kind) {
      out_ += "<br>";
      write_block_content(buffer_, styles_, blocks_[next].start, blocks_[next].end, out_);
      ++next;
    }
    keep_last_empty_line(i, next);
    out_ += "</";
    out_ += tag;
    out_ += '>';
    return next;
  }

  std::size_t write_code(std::size_t i) {
    out_ += "<pre";
    out_ += attribute(i);
    out_ += "><code>";
    std::size_t next = i;
    // Each code line is a block, so neighbouring ones are gathered into one pre, whether or not
    // they are marked as joined.
    while (next < blocks_.size() && blocks_[next].kind == BlockKind::CodeBlock)
      ++next;
    // A reader drops the line feed right after the opening tag, and one
    // before the closing tag that ends the fragment: empty lines there
    // take one more.
    const bool ends_fragment = next == blocks_.size();
    // Lines "" and "x" are written as two line feeds and "x": the reader drops the first, and the
    // second separates the lines. A lone empty line that ends the fragment gets one here and one
    // below; the reader drops one at each end and keeps the empty line.
    if ((next - i > 1 || ends_fragment) && blocks_[i].start == blocks_[i].end) out_ += '\n';
    for (std::size_t line = i; line < next; ++line) {
      if (line > i) out_ += '\n';
      escape_html_text(
          buffer_.text.substr(blocks_[line].start, blocks_[line].end - blocks_[line].start), out_);
    }
    const ExportBlock& last = blocks_[next - 1];
    if (ends_fragment && last.start == last.end) out_ += '\n';
    out_ += "</code></pre>";
    return next;
  }

  // A run of list items, with a stack of the lists open around them.
  std::size_t write_lists(std::size_t i) {
    std::vector<BlockKind> open;
    while (i < blocks_.size() && is_list_item(blocks_[i].kind)) {
      const ExportBlock& block = blocks_[i];
      const std::size_t level = block.level;
      while (open.size() > level + 1)
        close_list(open);
      if (open.size() == level + 1 && open.back() != block.kind) close_list(open);
      while (open.size() <= level) {
        // When levels are skipped, the lists in between repeat the kind around them. From a bullet
        // at level 0 to a numbered item at level 2, this opens a ul and then an ol. With nothing
        // open, they all take the kind of the item.
        const BlockKind kind = open.size() == level || open.empty() ? block.kind : open.back();
        out_ += kind == BlockKind::NumberedItem ? "<ol" : "<ul";
        out_ += attribute(i);
        out_ += '>';
        open.push_back(kind);
      }
      out_ += "<li";
      out_ += attribute(i);
      out_ += '>';
      write_block_content(buffer_, styles_, block.start, block.end, out_);
      std::size_t next = i + 1;
      // The level must match as well as the kind, or a joined line would end up in an item of
      // another depth.
      while (next < blocks_.size() && blocks_[next].joined && blocks_[next].kind == block.kind &&
             blocks_[next].level == block.level) {
        out_ += "<br>";
        write_block_content(buffer_, styles_, blocks_[next].start, blocks_[next].end, out_);
        ++next;
      }
      keep_last_empty_line(i, next);
      out_ += "</li>";
      i = next;
    }
    while (!open.empty())
      close_list(open);
    return i;
  }

  // A line break that ends a block is dropped when it is read back, so an
  // empty last line joined to the block takes a second one.
  void keep_last_empty_line(std::size_t first, std::size_t next) {
    const ExportBlock& last = blocks_[next - 1];
    // The lines "a" and "" become "a" and two br tags, of which the reader keeps one. A block that
    // is empty on its own has no break to lose and takes none.
    if (next - 1 > first && last.start == last.end) out_ += "<br>";
  }

  // The stack must not be empty; the three callers make sure of it by its size.
  void close_list(std::vector<BlockKind>& open) {
    out_ += open.back() == BlockKind::NumberedItem ? "</ol>" : "</ul>";
    open.pop_back();
  }

  const EditBuffer& buffer_;
  StyleSweep styles_;
  std::vector<ParagraphInfo> paragraphs_;
  std::uint64_t s_ = 0;
  std::uint64_t e_ = 0;
  std::uint64_t whole_end_ = 0;
  bool empty_range_ = false;
  std::vector<ExportBlock> blocks_;
  std::vector<std::optional<StrongDirection>> attributes_;
  std::string out_;
};

}  // namespace

// The lower rank is the outer tag. One fixed order makes neighbouring pieces of text nest their
// tags alike.
std::uint8_t inline_tag_rank(StyleKind kind) {
  switch (kind) {
    case StyleKind::Link:
      return 0;
    case StyleKind::Bold:
      return 1;
    case StyleKind::Italic:
      return 2;
    case StyleKind::Underline:
      return 3;
    case StyleKind::Strikethrough:
      return 4;
    case StyleKind::Code:
      return 5;
    case StyleKind::Pill:
      return 6;
  }
  return 6;
}

std::string serialize_html(const EditBuffer& buffer, std::uint64_t start, std::uint64_t end) {
  return HtmlExport(buffer, start, end).run();
}

// Expects the paragraphs in order from the start of the text, and returns one direction for each.
// A fixed buffer direction overrides the text.
std::vector<StrongDirection> paragraph_directions(const std::vector<ParagraphInfo>& paragraphs,
                                                  const EditBuffer& buffer) {
  std::vector<StrongDirection> out;
  out.reserve(paragraphs.size());
  if (buffer.direction != EditDirection::Auto) {
    const StrongDirection fixed = buffer.direction == EditDirection::Rtl
                                      ? StrongDirection::RightToLeft
                                      : StrongDirection::LeftToRight;
    out.assign(paragraphs.size(), fixed);
    return out;
  }
  StrongDirection before = StrongDirection::None;
  for (const ParagraphInfo& p : paragraphs) {
    const StrongDirection own =
        first_strong_direction(buffer.text.substr(p.start, p.end - p.start), false);
    // Right-to-left, digits only, left-to-right gives right, right, left. Paragraphs before the
    // first strong character stay at None.
    if (own != StrongDirection::None) before = own;
    out.push_back(before);
  }
  return out;
}

// Writes a block as stretches between pills and the pills themselves, with written marking how far
// it has got. For 0 to 10 with a pill at 3 to 5, the pieces are 0 to 3, the wrapped 3 to 5, and 5
// to 10.
void write_block_content(const EditBuffer& buffer, StyleSweep& styles, std::uint64_t start,
                         std::uint64_t end, std::string& out) {
  std::uint64_t written = start;
  for (const EditSpan* span : styles.pills_starting_in(start, end)) {
    // A pill that overlaps one already written, runs past the block or is empty gets no span
    // element. Its text is not lost, as the next stretch covers it.
    if (span->start < written || span->end > end || span->start >= span->end) continue;
    write_inline_html(buffer, styles, written, span->start, out);
    out += "<span data-pill=\"";
    escape_html_text(span->text, out);
    out += "\">";
    write_inline_html(buffer, styles, span->start, span->end, out);
    out += "</span>";
    written = span->end;
  }
  write_inline_html(buffer, styles, written, end, out);
}

// Cuts the text wherever a style starts or ends, and opens and closes the tags of each piece in
// full, so overlapping styles still nest properly. Bold 0 to 4 and italic 2 to 6 give three
// pieces: bold, both, italic.
void write_inline_html(const EditBuffer& buffer, StyleSweep& styles, std::uint64_t a,
                       std::uint64_t b, std::string& out) {
  if (a >= b) return;
  const std::vector<const EditSpan*>& gathered = styles.overlapping(a, b);
  if (gathered.empty()) {
    escape_html_text(buffer.text.substr(a, b - a), out);
    return;
  }
  // The scratch vectors keep their memory between calls, so each is assigned or cleared before
  // use.
  StyleSweep::Scratch& work = styles.scratch;
  std::vector<std::uint64_t>& bounds = work.bounds;
  bounds.assign({a, b});
  for (const EditSpan* span : gathered) {
    // Styles reaching outside the stretch are cut to its edges. The early return above ensures a
    // is less than b, as clamp requires ordered limits.
    bounds.push_back(std::clamp(span->start, a, b));
    bounds.push_back(std::clamp(span->end, a, b));
  }
  std::sort(bounds.begin(), bounds.end());
  // Styles often share an edge; without this, equal neighbours would make empty pieces with empty
  // tags.
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  std::vector<const EditSpan*>& active = work.active;
  active.clear();
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    const std::uint64_t h = bounds[k];
    const std::uint64_t o = bounds[k + 1];
    std::erase_if(active, [&](const EditSpan* span) { return span->end <= h; });
    for (const EditSpan* span : gathered) {
      if (span->start <= h && span->end > h &&
          std::find(active.begin(), active.end(), span) == active.end())
        active.push_back(span);
    }
    // Sorts a copy, so that active keeps the order in which styles were met and equal ranks follow
    // it.
    work.nested = active;
    sort_by_rank(work.nested);
    for (const EditSpan* span : work.nested)
      open_inline_tag(*span, out);
    escape_html_text(buffer.text.substr(h, o - h), out);
    for (auto span = work.nested.rbegin(); span != work.nested.rend(); ++span)
      close_inline_tag((*span)->kind, out);
  }
}

std::string EditBuffer::selection_html() const {
  // A secure buffer gives the same empty string as an empty selection, so a caller cannot tell the
  // two apart.
  if (secure || selection_range().first == selection_range().second) return {};
  const EditBuffer copy = clone();
  // Asked of the copy, so that the offsets belong to the text that is serialized.
  const auto [start, end] = copy.selection_range();
  return serialize_html(copy, start, end);
}

}  // namespace tarn
