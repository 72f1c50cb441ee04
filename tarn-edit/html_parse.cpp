/*
 * Turns pasted HTML into an EditBuffer in one forward pass, and reads the pill ranges back out of
 * a buffer. The scan splits the input at each opening angle bracket: text goes to code_text or
 * flowing_text, and tags go through markup and tag to the opening and closing handlers. These
 * share the growing text, a style per paragraph, the open elements and the open styles, whose
 * spans are written when a style ends or a break cuts it. Three flags tell whether the current
 * paragraph can still be reused, so nested block tags need not leave empty paragraphs. After the
 * scan, styles still open are written before a trailing empty code line is removed.
 */
#include "tarn-edit/html_parse.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/html_text.h"
#include "tarn-edit/text_offsets.h"

namespace tarn {

namespace {

// Deeper nesting is ignored, so a tag costs at most a walk over this many.
constexpr std::size_t kMaxOpenElements = 512;

enum class ListKind : std::uint8_t { Bullet = 0, Numbered = 1 };

// A style in force at the end of the text. Its start is where the part not yet written begins, and
// it moves forward whenever a break cuts the style, so one open style can give several spans.
struct OpenStyle {
  StyleMark mark;
  std::uint64_t start = 0;
};

// An open tag with what it did to the open styles. Closing it ends the marks in added and opens
// those in suspended again, which are outer marks the tag had to end.
struct OpenElement {
  std::string name;
  std::vector<StyleMark> added;
  std::vector<StyleMark> suspended;
};

// A line break seen but not written yet, with the counts it was seen at.
struct PendingBreak {
  std::uint64_t text_length = 0;
  std::uint64_t paragraphs = 0;
};

// A tag's body read: its lower-case name and what follows the name.
struct TagBody {
  std::string name;
  std::string_view attributes;
  bool closing = false;
  bool self_closing = false;
};

bool is_heading(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

bool is_block_name(std::string_view name) {
  return name == "p" || name == "div" || name == "ul" || name == "ol" || name == "li" ||
         name == "blockquote" || name == "pre" || is_heading(name);
}

// The br tag is absent because opening_tag handles it and returns before asking here. A void
// element is not put on the element stack, so it waits for no closing tag.
bool is_void_name(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kVoid = {"hr",    "col",   "img",   "wbr",
                                                             "area",  "base",  "link",  "meta",
                                                             "embed", "input", "track", "source"};
  return std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end();
}

bool is_ascii_white_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Tab, line feed and carriage return fall in this range too, so code_text has to deal with those
// three before it drops controls.
bool is_control_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// An empty chunk counts as blank, and the first character that is not white space ends the walk.
bool is_blank_chunk(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char c = html_char_at(text, i);
    if (!is_unicode_white_space(c.code_point)) return false;
    i += c.length;
  }
  return true;
}

// Whether the markup at `at` (just after a "<") opens a block element.
bool block_tag_follows(std::string_view html, std::size_t at) {
  while (at < html.size() && is_ascii_white_space(html[at]))
    ++at;
  std::string name;
  while (at < html.size() &&
         ((html[at] >= 'a' && html[at] <= 'z') || (html[at] >= 'A' && html[at] <= 'Z') ||
          (html[at] >= '0' && html[at] <= '9'))) {
    name.push_back(ascii_lower(html[at]));
    ++at;
  }
  if (!is_block_name(name) || at >= html.size()) return false;
  const char next = html[at];
  return next == '/' || next == '>' || is_ascii_white_space(next);
}

// From "A HREF=x /" it reads the name "a", the attributes " HREF=x" and a set self_closing. Both
// flags must be read before the slashes are stripped. A body of white space alone gives no tag,
// and one of slashes alone gives a tag with an empty name.
std::optional<TagBody> read_tag_body(std::string_view body) {
  body = trim_white_space(body);
  if (body.empty()) return std::nullopt;
  TagBody tag;
  tag.closing = body.front() == '/';
  tag.self_closing = body.back() == '/';
  while (!body.empty() && body.front() == '/')
    body.remove_prefix(1);
  while (!body.empty() && body.back() == '/')
    body.remove_suffix(1);
  body = trim_white_space(body);
  std::size_t name_end = 0;
  while (name_end < body.size() && body[name_end] != '/') {
    const base::Utf8Char c = html_char_at(body, name_end);
    if (is_unicode_white_space(c.code_point)) break;
    name_end += c.length;
  }
  for (const char c : body.substr(0, name_end))
    tag.name.push_back(ascii_lower(c));
  tag.attributes = body.substr(name_end);
  return tag;
}

// Where the raw content of `name` ends: after the ">" that follows the next
// "</name"; the end of the input when there is none.
std::size_t raw_content_end(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos;
       at = html.find("</", at + 2)) {
    const std::string_view candidate = html.substr(at + 2, name.size());
    // Near the end of the input substr returns fewer characters than asked for, so the sizes are
    // compared first to keep the index in range.
    bool same = candidate.size() == name.size();
    for (std::size_t i = 0; same && i < name.size(); ++i)
      same = ascii_lower(candidate[i]) == name[i];
    if (!same) continue;
    const std::size_t close = html.find('>', at + 2 + name.size());
    return close == std::string_view::npos ? html.size() : close + 1;
  }
  return html.size();
}

// Holds a view of the input, whose characters must outlive the parser, and serves one run, because
// run moves the results out. Each line feed that paragraph_break, line_break or code_line_feed
// adds to text_ comes with one new entry in blocks_, which keeps text and paragraph styles in
// step.
class HtmlPasteParser {
 public:
  explicit HtmlPasteParser(std::string_view html) : html_(html) {}

  EditBuffer run() {
    scan();
    write_open_styles_at_end();
    drop_trailing_code_line();
    return EditBuffer::from_rich(text_, std::move(styles_), std::move(blocks_),
                                 std::move(soft_breaks_));
  }

 private:
  void scan() {
    std::size_t at = 0;
    while (at < html_.size()) {
      if (html_[at] != '<') {
        std::size_t end = html_.find('<', at);
        if (end == std::string_view::npos) end = html_.size();
        const std::string_view raw = html_.substr(at, end - at);
        // Most text holds no reference, and is read where it stands.
        const bool refers = raw.find('&') != std::string_view::npos;
        // References are decoded after the split into text and tags, so a decoded angle bracket
        // stays text and cannot start a tag. The decoded string has to live as long as chunk,
        // which may be a view of it.
        const std::string decoded = refers ? decode_char_refs(raw) : std::string();
        const std::string_view chunk = refers ? std::string_view(decoded) : raw;
        if (code_depth_ > 0)
          code_text(chunk);
        else
          flowing_text(chunk, end);
        at = end;
        continue;
      }
      const std::optional<std::size_t> next = markup(at);
      if (!next) return;
      at = *next;
    }
  }

  // The markup at a "<": where the scan goes on, or none when it ends.
  std::optional<std::size_t> markup(std::size_t at) {
    const std::string_view rest = html_.substr(at);
    if (rest.starts_with("<!--")) {
      // Without an end marker the scan stops here: the rest of the input is dropped and what was
      // written before it stays.
      const std::size_t end = html_.find("-->", at + 4);
      if (end == std::string_view::npos) return std::nullopt;
      return end + 3;
    }
    if (rest.starts_with("<!") || rest.starts_with("<?")) {
      const std::size_t end = html_.find('>', at + 2);
      if (end == std::string_view::npos) return std::nullopt;
      return end + 1;
    }
    const std::size_t end = html_.find('>', at + 1);
    if (end == std::string_view::npos) {
      text_ += decode_char_refs(rest);
      return std::nullopt;
    }
    return tag(html_.substr(at + 1, end - at - 1), end + 1);
  }

  std::size_t tag(std::string_view body, std::size_t after) {
    const std::optional<TagBody> tag = read_tag_body(body);
    if (!tag) return after;
    if (tag->closing) {
      closing_tag(tag->name);
      return after;
    }
    return opening_tag(*tag, after);
  }

  // The current paragraph's block style, from the open block elements.
  [[nodiscard]] BlockStyle current_block() const {
    if (code_depth_ > 0) return {BlockKind::CodeBlock, 0};
    if (item_depth_ > 0 && !lists_.empty()) {
      const BlockKind kind =
          lists_.back() == ListKind::Bullet ? BlockKind::BulletItem : BlockKind::NumberedItem;
      return {kind, static_cast<std::uint8_t>(std::min<std::size_t>(lists_.size() - 1, 3))};
    }
    if (quote_depth_ > 0) return {BlockKind::Quote, 0};
    return {BlockKind::PlainBlock, 0};
  }

  // Open styles end at the text's end and go on after what comes next.
  void cut_open_styles(bool inside_code) {
    const std::uint64_t n = text_.size();
    for (OpenStyle& open : open_styles_) {
      if (!inside_code && open.start < n) write_span(open.mark, open.start, n);
      open.start = n;
    }
  }

  // Runs after the line feed is added, so that no span covers the line feed between two blocks.
  // Bold over "ab", a paragraph break and "cd" becomes two spans, 0 to 2 and 3 to 5.
  void restart_open_styles() {
    for (OpenStyle& open : open_styles_)
      open.start = text_.size();
  }

  void write_span(const StyleMark& mark, std::uint64_t start, std::uint64_t end) {
    styles_.push_back(EditSpan{mark.kind, mark.text, start, end});
  }

  // An empty paragraph still open for text takes the new kind instead of getting a neighbour, so
  // an li holding a p makes one paragraph. If it has text, or a block was closed since, a line
  // feed and a new entry are added.
  void paragraph_break(BlockStyle kind, bool inside_code) {
    if (!has_text_ && (!started_ || open_for_text_)) {
      blocks_.back() = kind;
      started_ = open_for_text_ = true;
      return;
    }
    cut_open_styles(inside_code);
    text_.push_back('\n');
    blocks_.push_back(kind);
    restart_open_styles();
    started_ = open_for_text_ = true;
    has_text_ = false;
  }

  // Unlike a paragraph break, the new line copies the kind and level of the line it continues.
  // Outside code its index also goes into soft_breaks_, which tells it apart from a new paragraph.
  void line_break(bool inside_code) {
    cut_open_styles(inside_code);
    text_.push_back('\n');
    blocks_.push_back(blocks_.back());
    if (!inside_code) soft_breaks_.push_back(static_cast<std::uint32_t>(blocks_.size() - 1));
    restart_open_styles();
  }

  // Opening or closing a block does not clear a pending break; the two counts show that it is
  // stale. A br noted at one paragraph no longer holds once a p has made them two, so a br that
  // ends a block adds no line.
  [[nodiscard]] bool pending_break_holds() const {
    return pending_break_ && pending_break_->text_length == text_.size() &&
           pending_break_->paragraphs == blocks_.size();
  }

  // A closing tag with no open element of its name is ignored; the walk
  // is bounded by the open elements' cap.
  void closing_tag(const std::string& name) {
    if (std::ranges::none_of(elements_, [&](const OpenElement& e) { return e.name == name; }))
      return;
    // Elements left open inside the named one are closed along with it, innermost first: closing a
    // b that holds an open i ends the i, then the b.
    while (!elements_.empty()) {
      OpenElement element = std::move(elements_.back());
      elements_.pop_back();
      close_element(element);
      if (element.name == name) break;
    }
  }

  // The marks this tag added end first; then the outer marks it suspended start again at the
  // current end of the text, unless their kind is open already. The block ends last, so
  // code_depth_ still counts a pre while its styles are ended and none of them is written over
  // code.
  void close_element(const OpenElement& element) {
    for (auto added = element.added.rbegin(); added != element.added.rend(); ++added) {
      const auto open = std::find_if(open_styles_.rbegin(), open_styles_.rend(),
                                     [&](const OpenStyle& o) { return o.mark == *added; });
      if (open == open_styles_.rend()) continue;
      if (code_depth_ == 0 && open->start < text_.size())
        write_span(open->mark, open->start, text_.size());
      // The base of a reverse iterator is one past its element, so the base of the next one is the
      // element itself.
      open_styles_.erase(std::next(open).base());
    }
    for (const StyleMark& suspended : element.suspended) {
      if (!open_of_kind(suspended.kind)) open_styles_.push_back({suspended, text_.size()});
    }
    end_block(element.name);
  }

  void end_block(std::string_view name) {
    if (!is_block_name(name)) return;
    // Text that follows the closed block can no longer join its paragraph; flowing_text starts a
    // new one for it.
    open_for_text_ = false;
    // Stops at 0, where a plain decrement would wrap round to the largest unsigned value.
    auto lower = [](std::uint32_t& depth) { depth = depth > 0 ? depth - 1 : 0; };
    if (name == "li") lower(item_depth_);
    if ((name == "ul" || name == "ol") && !lists_.empty()) lists_.pop_back();
    if (name == "pre") lower(code_depth_);
    if (name == "blockquote") lower(quote_depth_);
  }

  std::size_t opening_tag(const TagBody& tag, std::size_t after) {
    if (tag.name == "br") {
      line_break_tag();
      return after;
    }
    // The content of these is passed over as raw text, so angle brackets in a script are not read
    // as tags. The closing tag is passed over with it, which is why no element is pushed.
    if (tag.name == "head" || tag.name == "style" || tag.name == "script")
      return tag.self_closing ? after : raw_content_end(html_, after, tag.name);
    const bool is_void = tag.self_closing || is_void_name(tag.name);
    if (!is_void && elements_.size() >= kMaxOpenElements) return after;
    // The block comes before the styles, so the bold of a heading starts after the line feed that
    // paragraph_break adds.
    block_effects(tag.name);
    OpenElement element{tag.name, {}, {}};
    style_changes(tag, element);
    if (!is_void) elements_.push_back(std::move(element));
    return after;
  }

  // Outside code a br is only noted, and is written once something follows it. For "a", br, br,
  // "b" the first is noted at length 1; the second finds it still holding, writes it and is noted
  // at length 2; then "b" writes that one, which makes two line feeds.
  void line_break_tag() {
    if (pending_break_holds()) {
      line_break(code_depth_ > 0);
      started_ = open_for_text_ = true;
    }
    if (code_depth_ == 0) {
      pending_break_ = PendingBreak{text_.size(), blocks_.size()};
      // Setting has_text_ makes a paragraph that holds just a br count as filled, so the next
      // block tag starts another paragraph rather than reusing it.
      started_ = open_for_text_ = has_text_ = true;
    } else {
      line_break(true);
      has_text_ = false;
      pending_break_.reset();
    }
  }

  void block_effects(std::string_view name) {
    if (name == "p" || name == "div" || is_heading(name)) {
      paragraph_break(current_block(), code_depth_ > 0);
    } else if (name == "ul" || name == "ol") {
      lists_.push_back(name == "ul" ? ListKind::Bullet : ListKind::Numbered);
      // After text in the outer item, what follows must start a new paragraph. An empty item stays
      // open and the nested li takes it over: ul, li, ul, li, "x" gives a single item at level 1.
      if (has_text_) open_for_text_ = false;
    } else if (name == "li") {
      // Counted before current_block is asked, which would otherwise not see the item.
      ++item_depth_;
      paragraph_break(current_block(), code_depth_ > 0);
    } else if (name == "pre") {
      ++code_depth_;
      paragraph_break({BlockKind::CodeBlock, 0}, true);
    } else if (name == "blockquote") {
      ++quote_depth_;
      paragraph_break(current_block(), code_depth_ > 0);
    }
  }

  // The mark that the tag's name and attributes ask for, or none. A link with no href, or with a
  // trimmed target that link_target_allowed refuses, gives no mark, and its text is kept unlinked.
  // Inside a pre, a code tag adds nothing, as the block is code already.
  [[nodiscard]] std::optional<StyleMark> style_of_name(const TagBody& tag) const {
    const std::string_view name = tag.name;
    if (name == "a") {
      std::optional<std::string> href = attribute_value(tag.attributes, "href");
      if (!href) return std::nullopt;
      const std::string target(trim_white_space(*href));
      if (!link_target_allowed(target)) return std::nullopt;
      return StyleMark{StyleKind::Link, target};
    }
    if (name == "b" || name == "strong" || is_heading(name)) return StyleMark{StyleKind::Bold, {}};
    if (name == "i" || name == "em") return StyleMark{StyleKind::Italic, {}};
    if (name == "u" || name == "ins") return StyleMark{StyleKind::Underline, {}};
    if (name == "s" || name == "del" || name == "strike")
      return StyleMark{StyleKind::Strikethrough, {}};
    if (name == "code" && code_depth_ == 0) return StyleMark{StyleKind::Code, {}};
    if (name == "span") {
      std::optional<std::string> pill = attribute_value(tag.attributes, "data-pill");
      if (pill) return StyleMark{StyleKind::Pill, std::move(*pill)};
    }
    return std::nullopt;
  }

  void style_changes(const TagBody& tag, OpenElement& element) {
    std::vector<StyleMark> adds;
    if (std::optional<StyleMark> named = style_of_name(tag)) adds.push_back(std::move(*named));
    std::vector<StyleKind> removes;
    if (const std::optional<std::string> css = attribute_value(tag.attributes, "style")) {
      std::vector<StyleKind> on;
      read_inline_style(*css, on, removes);
      for (const StyleKind kind : on)
        adds.push_back({kind, {}});
    }
    // A kind the inline style turns off beats the tag itself, so a b tag whose style removes bold
    // adds no bold.
    std::erase_if(adds, [&](const StyleMark& m) {
      return std::find(removes.begin(), removes.end(), m.kind) != removes.end();
    });
    for (const StyleKind kind : removes) {
      if (std::optional<StyleMark> taken = take_oldest_open(kind))
        element.suspended.push_back(std::move(*taken));
    }
    // At most one style of a kind is open at a time. An equal mark already open is left to the tag
    // that opened it; a different one is suspended. With "1" in link X, "2" in a nested link Y and
    // "3" in X again, the spans are X 0 to 1, Y 1 to 2 and X 2 to 3.
    for (StyleMark& add : adds) {
      const auto open = oldest_open(add.kind);
      if (open != open_styles_.end() && open->mark == add) continue;
      if (open != open_styles_.end()) element.suspended.push_back(*take_oldest_open(add.kind));
      // The mark is copied here and moved from on the next line, so these two must keep their
      // order.
      open_styles_.push_back({add, text_.size()});
      element.added.push_back(std::move(add));
    }
  }

  std::vector<OpenStyle>::iterator oldest_open(StyleKind kind) {
    return std::find_if(open_styles_.begin(), open_styles_.end(),
                        [&](const OpenStyle& o) { return o.mark.kind == kind; });
  }

  [[nodiscard]] bool open_of_kind(StyleKind kind) const {
    return std::any_of(open_styles_.begin(), open_styles_.end(),
                       [&](const OpenStyle& o) { return o.mark.kind == kind; });
  }

  // The oldest open style of the kind, ended here and taken off.
  std::optional<StyleMark> take_oldest_open(StyleKind kind) {
    const auto open = oldest_open(kind);
    if (open == open_styles_.end()) return std::nullopt;
    if (code_depth_ == 0 && open->start < text_.size())
      write_span(open->mark, open->start, text_.size());
    StyleMark mark = std::move(open->mark);
    open_styles_.erase(open);
    return mark;
  }

  // Decides whether the chunk is spacing or text, which paragraph it belongs to and whether a
  // noted br is now due, then appends it. The chunk may be decoded, so chunk_end gives its end in
  // html_ and cannot be worked out from its size.
  void flowing_text(std::string_view chunk, std::size_t chunk_end) {
    const bool blank = is_blank_chunk(chunk);
    // Drops white space before the first block and after a closed block that has text, such as the
    // line feed between two p elements.
    if (!open_for_text_ && blank && !(started_ && !has_text_)) return;
    // Drops the white space between a block just opened and a block tag inside it, as with an
    // indented p in an li. The chunk ends at the angle bracket, so the tag name is looked for one
    // further on.
    if (open_for_text_ && !has_text_ && blank && chunk_end < html_.size() &&
        block_tag_follows(html_, chunk_end + 1))
      return;
    // Text after a closed block gets its own paragraph, styled by the elements still open: "b"
    // after a p inside a blockquote becomes a second quote paragraph. The very first text fills
    // the entry blocks_ starts with.
    if (!open_for_text_ && (!started_ || has_text_)) {
      if (started_) {
        if (!blank) paragraph_break(current_block(), false);
      } else {
        blocks_.back() = current_block();
        started_ = open_for_text_ = true;
      }
    }
    // A no-break space is written to be seen: after a line break it starts
    // the next line as text would, rather than vanish as spacing.
    if (!blank || chunk.find("\u00A0") != std::string_view::npos) {
      // Asked before the reset and acted on before the text is appended, since the new text would
      // change the length and make the break look stale.
      const bool holds = pending_break_holds();
      pending_break_.reset();
      if (holds) line_break(false);
    } else if (pending_break_holds()) {
      // Spacing after a br leaves it pending, so a br followed by a line feed and the end of its
      // block still adds no line.
      return;
    }
    append_collapsed(chunk);
  }

  // White space runs become one space and controls go; everything else is
  // copied a run at a time.
  void append_collapsed(std::string_view chunk) {
    // What is already written counts as well, so "a " in one element and " b" in the next share
    // one space, and a line does not start with one.
    bool previous_space = text_.empty() || text_.back() == ' ' || text_.back() == '\n';
    // The first byte not copied yet. Each dropped character first flushes the run before it, then
    // moves this past itself.
    std::size_t kept = 0;
    const auto copy_kept = [&](std::size_t to) {
      if (to <= kept) return;
      text_ += chunk.substr(kept, to - kept);
      started_ = open_for_text_ = has_text_ = true;
    };
    for (std::size_t i = 0; i < chunk.size();) {
      const base::Utf8Char c = html_char_at(chunk, i);
      const std::size_t next = i + c.length;
      const bool space = c.code_point != 0xA0 && is_unicode_white_space(c.code_point);
      // A dropped control leaves previous_space as it was, so spaces on both sides of it still
      // become one.
      if (space || is_control_character(c.code_point)) {
        copy_kept(i);
        kept = next;
        if (space && !previous_space) {
          text_.push_back(' ');
          previous_space = true;
          started_ = open_for_text_ = has_text_ = true;
        }
      } else {
        previous_space = false;
      }
      i = next;
    }
    copy_kept(chunk.size());
  }

  void code_text(std::string_view chunk) {
    for (std::size_t i = 0; i < chunk.size();) {
      const base::Utf8Char c = html_char_at(chunk, i);
      const std::string_view bytes = chunk.substr(i, c.length);
      i += c.length;
      // A carriage return before a line feed is passed over, so the pair ends one line; a lone one
      // ends a line by itself.
      if (c.code_point == '\r' && i < chunk.size() && chunk[i] == '\n') continue;
      if (c.code_point == '\n' || c.code_point == '\r') {
        code_line_feed(c.code_point == '\n');
      } else if (c.code_point == '\t' || !is_control_character(c.code_point)) {
        text_ += bytes;
        started_ = has_text_ = true;
        open_for_text_ = false;
      }
    }
  }

  void code_line_feed(bool line_feed) {
    // The line feed right after the opening tag is no line of the code.
    if (line_feed && open_for_text_ && !has_text_) {
      open_for_text_ = false;
      return;
    }
    text_.push_back('\n');
    blocks_.push_back({BlockKind::CodeBlock, 0});
    started_ = true;
    // With both flags off, a second line feed is not taken for the one after the opening tag, and
    // the next block tag adds a paragraph instead of reusing this empty code line.
    open_for_text_ = has_text_ = false;
  }

  void write_open_styles_at_end() {
    if (code_depth_ > 0) return;
    for (const OpenStyle& open : open_styles_) {
      if (open.start < text_.size()) write_span(open.mark, open.start, text_.size());
    }
  }

  // A code block's closing line feed is no empty last line.
  void drop_trailing_code_line() {
    if (blocks_.size() < 2 || text_.empty() || text_.back() != '\n') return;
    if (blocks_.back().kind != BlockKind::CodeBlock) return;
    const auto last = static_cast<std::uint32_t>(blocks_.size() - 1);
    // A last line that came from a br after the code has copied the code kind; it is listed here
    // and is kept.
    if (std::find(soft_breaks_.begin(), soft_breaks_.end(), last) != soft_breaks_.end()) return;
    text_.pop_back();
    blocks_.pop_back();
  }

  std::string_view html_;
  std::string text_;
  std::vector<EditSpan> styles_;
  std::vector<BlockStyle> blocks_{BlockStyle{BlockKind::PlainBlock, 0}};
  std::vector<std::uint32_t> soft_breaks_;
  std::vector<OpenStyle> open_styles_;
  std::vector<OpenElement> elements_;
  std::vector<ListKind> lists_;
  std::uint32_t item_depth_ = 0;
  std::uint32_t quote_depth_ = 0;
  std::uint32_t code_depth_ = 0;
  // started_ is set once a block has opened or something was written, open_for_text_ while the
  // current paragraph may take a new kind or more text, and has_text_ when it holds something, a
  // br outside code included.
  bool started_ = false;
  bool open_for_text_ = false;
  bool has_text_ = false;
  std::optional<PendingBreak> pending_break_;
};

}  // namespace

EditBuffer parse_pasted_html(std::string_view html) {
  return HtmlPasteParser(html).run();
}

std::vector<PillSpan> pill_spans(const EditBuffer& buffer) {
  std::vector<PillSpan> out;
  const std::string_view text = buffer.text.view();
  for (const EditSpan& s : buffer.styles) {
    if (s.kind != StyleKind::Pill) continue;
    const std::uint64_t start = floor_boundary(text, s.start);
    const std::uint64_t end = floor_boundary(text, s.end);
    // A pill whose length changes at the boundaries is left out: if 3 to 6 becomes 3 to 5, the
    // length 2 is not 3. Testing the order first keeps the unsigned subtraction from wrapping.
    if (start < end && end - start == s.end - s.start)
      out.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), s.text});
  }
  return out;
}

std::vector<PillSpan> display_pill_spans(const EditBuffer& buffer) {
  std::vector<PillSpan> out;
  for (const EditSpan& s : buffer.styles) {
    // Reversed spans go first, because the length below is an unsigned difference. A pill is kept
    // only if it maps to a single display range of the same length.
    if (s.kind != StyleKind::Pill || s.end < s.start) continue;
    const std::vector<DisplayRange> ranges = buffer.display_ranges(s.start, s.end);
    if (ranges.size() != 1 || ranges[0].end - ranges[0].start != s.end - s.start) continue;
    out.push_back({static_cast<std::uint32_t>(ranges[0].start),
                   static_cast<std::uint32_t>(ranges[0].end), s.text});
  }
  return out;
}

}  // namespace tarn
