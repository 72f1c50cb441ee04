/*
 * Carries text edits into an `EditBuffer`. `replace_range` settles the range, picks the styles for
 * the new text and decides whether the change joins the newest undo step; `splice` then changes
 * text, blocks, soft breaks and spans together, and `replace_range` records the result. A secure
 * buffer takes a short path that records no undo step. `filter_field_text` fits outside text to a
 * field's line mode; `replace_range` inserts what it is given without filtering.
 */
#include <algorithm>

#include "base/fatal.h"
#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/text_offsets.h"
#include "tarn-text/paragraphs/reuse.h"

namespace tarn {

namespace {

// Tab, LF and CR count as controls too, so a caller that keeps some of them has to test for those
// first.
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool is_line_or_paragraph_separator(char32_t c) {
  return c == 0x2028 || c == 0x2029;
}

// Each CR LF pair becomes one LF; with `lone_cr`, a CR alone does too.
void append_line_feeds(base::SecretText& out, std::string_view text, bool lone_cr) {
  // Line ends only shrink or keep their size, so this one reservation covers the whole result.
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t cr = text.find('\r', i);
    // With no CR left, `cr - i` is a huge count that `substr` cuts at the end of the text, so the
    // tail is appended before the return.
    out.append(text.substr(i, cr - i));
    if (cr == std::string_view::npos) return;
    // "a\r\nb\rc" becomes "a\nb\nc" with `lone_cr` and "a\nb\rc" without it.
    if (cr + 1 < text.size() && text[cr + 1] == '\n') {
      out.append("\n");
      i = cr + 2;
    } else {
      out.append(lone_cr ? "\n" : "\r");
      i = cr + 1;
    }
  }
}

// A secure multi-line field keeps tabs and line breaks and no other
// control.
void keep_secure_lines(base::SecretText& out, std::string_view text) {
  // Line ends are converted before filtering because CR is itself a control: filtered first,
  // "a\rb" would run together as "ab".
  base::SecretText lines;
  append_line_feeds(lines, text, true);
  const std::string_view t = lines;
  out.reserve(out.size() + t.size());
  for (std::size_t i = 0; i < t.size();) {
    const base::Utf8Char c = base::decode_utf8(t, i);
    const bool kept = c.code_point == '\t' || c.code_point == '\n' ||
                      !(is_control(c.code_point) || is_line_or_paragraph_separator(c.code_point));
    if (kept) out.append(t.substr(i, c.length));
    i += c.length;
  }
}

BlockStyle block_or_plain(const std::vector<BlockStyle>& blocks, std::uint64_t i) {
  return i < blocks.size() ? blocks[i] : BlockStyle{BlockKind::PlainBlock, 0};
}

bool plain_blocks_only(const std::vector<BlockStyle>& blocks) {
  return std::all_of(blocks.begin(), blocks.end(),
                     [](const BlockStyle& b) { return b.kind == BlockKind::PlainBlock; });
}

bool opens_paragraph(std::string_view text, std::uint64_t at) {
  return at == 0 || text[at - 1] == '\n';
}

// The cut of a step's change to its differing middle: the common prefix
// and suffix of the removed and inserted text, on character boundaries.
std::pair<std::uint64_t, std::uint64_t> trimmed_ends(std::string_view removed,
                                                     std::string_view inserted) {
  // Equal bytes may stop inside a character: "é" (C3 A9) and "è" (C3 A8) share one byte, so the
  // prefix backs off to 0.
  std::uint64_t p = common_prefix_len(removed, inserted);
  while (p > 0 && !(base::is_utf8_boundary(removed, p) && base::is_utf8_boundary(inserted, p)))
    --p;
  // The suffix is sought only after the prefix, so the two can't overlap. From "aa" to "aaa" the
  // prefix is 2, the suffix 0 and the inserted middle "a".
  std::uint64_t s = common_suffix_len(removed.substr(p), inserted.substr(p));
  while (s > 0 && !(base::is_utf8_boundary(removed, removed.size() - s) &&
                    base::is_utf8_boundary(inserted, inserted.size() - s)))
    --s;
  return {p, s};
}

}  // namespace

// Tabs and line breaks are removed, not replaced by spaces: "a\nb" gives "ab".
void keep_single_line(base::SecretText& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char c = base::decode_utf8(text, i);
    if (!is_control(c.code_point) && !is_line_or_paragraph_separator(c.code_point))
      out.append(text.substr(i, c.length));
    i += c.length;
  }
}

base::SecretText filter_field_text(bool secure, LineMode line_mode, std::string_view raw) {
  // Outside text may not be UTF-8; the buffer only ever holds whole
  // characters.
  base::SecretText lossy;
  if (!base::is_valid_utf8(raw)) lossy = base::SecretText(base::utf8_lossy(raw));
  // An empty `lossy` means that `raw` is used as it came.
  const std::string_view text = lossy.empty() ? raw : lossy.view();
  base::SecretText out;
  // `Auto` means a single line for a secure field and several lines otherwise. A field that isn't
  // secure and takes several lines keeps its other controls, lone CR included.
  if (line_mode == LineMode::SingleLine || (line_mode == LineMode::Auto && secure))
    keep_single_line(out, text);
  else if (line_mode == LineMode::MultiLine && secure)
    keep_secure_lines(out, text);
  else
    append_line_feeds(out, text, false);
  return out;
}

void EditBuffer::replace_selection(std::string_view t) {
  const auto [start, end] = selection_range();
  replace_range(start, end, t, StepKind::Standalone);
}

// Everything that depends on the old state (removed text, step state, inherited styles) is
// gathered before `splice`, which overwrites it.
void EditBuffer::replace_range(std::uint64_t s, std::uint64_t e, std::string_view t,
                               StepKind kind) {
  const std::uint64_t n = t.size();
  // The given range is ignored here. `edited` is set by this edit, so the next one uses its own
  // range.
  if (masked_field(*this) && !text.empty() && !edited) {
    // The first edit of a stored secret replaces it whole.
    s = 0;
    e = text.size();
  }
  if (secure) {
    base::SecretText joined(text.substr(0, s));
    joined.append(t);
    joined.append(text.substr(e));
    set_text(joined);
    anchor = head = s + n;
    edited = true;
    return;
  }
  normalize();
  // An insertion strictly inside a pill moves to its end, and a range that cuts a pill grows to
  // hold all of it. With a pill at [2, 8), inserting at 5 goes to 8, and replacing [5, 10)
  // replaces [2, 10).
  if (s == e) {
    auto pill = std::find_if(styles.begin(), styles.end(), [&](const EditSpan& p) {
      return is_pill(p) && p.start < s && s < p.end;
    });
    if (pill != styles.end()) s = e = pill->end;
  } else {
    auto around = [&](std::uint64_t at) {
      return std::find_if(styles.begin(), styles.end(), [&](const EditSpan& p) {
        return is_pill(p) && p.start < at && at < p.end;
      });
    };
    if (auto pill = around(s); pill != styles.end()) s = pill->start;
    if (auto pill = around(e); pill != styles.end()) e = pill->end;
  }
  if (kind == StepKind::Standalone) seal_history();
  const base::SecretText removed(text.substr(s, e - s));
  const bool touches_pill = std::any_of(styles.begin(), styles.end(), [&](const EditSpan& p) {
    return is_pill(p) && p.start < e && s < p.end;
  });
  // Replacing text by itself only moves the caret and records no step. Pending typing styles or a
  // touched pill rule this out, since the styles could change though the text does not.
  if (removed == t && !typing_styles && !touches_pill) {
    anchor = head = s + n;
    cancel_composition();
    edited = true;
    return;
  }
  // While a group is open or suspended, single changes record no step here.
  const bool keeps_step = std::holds_alternative<GroupIdle>(group_start);
  // A change that joins the newest step starts from that step's after
  // side, so it keeps no copy of its own.
  std::optional<StepState> before;
  bool joins = false;
  std::uint64_t before_len = text.size();
  HistoryFit fit;
  if (keeps_step) {
    fit = history ? history->fit(text, anchor == head) : EditHistory().fit(text, anchor == head);
    // Must be asked before `splice`, as it compares the current state with the newest step.
    joins =
        history && history->joins_newest(kind, fit, {styles, blocks, soft_breaks, anchor, head});
    if (!joins) before = StepState{styles, blocks, soft_breaks, anchor, head};
  }
  std::vector<StyleMark> inherited;
  if (n > 0) {
    // Typing styles are used up by the insertion whether or not they still match the selection.
    // They come first, then the styles at the first replaced character, then those before the
    // caret. Replacing a bold word thus gives bold text.
    std::optional<TypingStyles> typed = std::exchange(typing_styles, std::nullopt);
    if (typed && typed->anchor == anchor && typed->head == head) {
      inherited = std::move(typed->kinds);
    } else if (s < e) {
      const std::uint64_t paragraph = paragraph_of(text, s);
      if (block_or_plain(blocks, paragraph).kind != BlockKind::CodeBlock)
        inherited = styles_covering(styles, s);
    } else {
      inherited = inherited_styles_at(s);
    }
  } else {
    typing_styles.reset();
  }
  splice(s, e, t, inherited, std::nullopt, false);
  if (!keeps_step || secure || !std::holds_alternative<GroupIdle>(group_start)) return;
  // `was` refers into the newest step or into `before`, so it is read before the history changes
  // or `before` is moved from below.
  const StepState& was = joins ? history->undo.back().after : *before;
  if (removed == t && was.styles == styles && same_blocks(was.blocks, blocks) &&
      was.soft_breaks == soft_breaks)
    return;
  // Only the differing middle is stored. Replacing "cat" by "cart" at 10 has prefix 2 and suffix
  // 1, so the step removes nothing and inserts "r" at 12.
  const auto [prefix, suffix] = trimmed_ends(removed, t);
  EditStep step;
  step.removed = shared_text(removed.substr(prefix, removed.size() - prefix - suffix));
  step.inserted = shared_text(t.substr(prefix, n - prefix - suffix));
  step.start = s + prefix;
  step.before_len = before_len;
  step.after_len = text.size();
  const StepStateView now{styles, blocks, soft_breaks, anchor, head};
  if (joins) {
    own_history().join_replace(rich, step, fit, kind, {text, s, removed, n}, now);
    return;
  }
  step.before = std::move(*before);
  step.after = {styles, blocks, soft_breaks, anchor, head};
  own_history().push_replace(rich, std::move(step), fit, kind, {text, s, removed, n});
}

void EditBuffer::replace_text(std::uint64_t start, std::uint64_t n, std::string_view t) {
  // `text_revision` rises only when bytes really differ.
  if (text.substr(start, n) == t) return;
  text.replace(start, n, t);
  ++text_revision;
}

// Expects a range on character boundaries; it neither widens the range for pills nor records
// history. Paragraph numbers are worked out on the old text, so `replace_text` has to come after
// them.
void EditBuffer::splice(std::uint64_t s, std::uint64_t e, std::string_view t,
                        const std::vector<StyleMark>& inherited,
                        std::optional<BlockStyle> new_block, bool soft) {
  goal_x.reset();
  caret_upstream = false;
  if (s > e || e > text.size() || !base::is_utf8_boundary(text, s) ||
      !base::is_utf8_boundary(text, e))
    base::fatal("splice outside the text's characters");
  const std::uint64_t n = t.size();
  const std::uint64_t a = line_feeds(t);
  // With nothing but plain paragraphs, only the number of blocks can change, so the work on spans
  // and `normalize` is skipped.
  const bool plain = inherited.empty() && styles.empty() && soft_breaks.empty() && !soft &&
                     (!new_block || new_block->kind == BlockKind::PlainBlock) &&
                     plain_blocks_only(blocks);
  if (plain) {
    const std::uint64_t r = line_feeds(text.substr(s, e - s));
    replace_text(s, e - s, t);
    // Three plain paragraphs losing two line feeds and gaining one end with two blocks. The
    // minimum keeps a list shorter than the text from wrapping below zero.
    if (a > r)
      blocks.resize(blocks.size() + (a - r), BlockStyle{BlockKind::PlainBlock, 0});
    else
      blocks.resize(blocks.size() - std::min<std::uint64_t>(r - a, blocks.size()));
    anchor = head = s + n;
    cancel_composition();
    edited = true;
    return;
  }
  const std::uint64_t l0 = paragraph_of(text, s);
  const std::uint64_t l1 = l0 + line_feeds(text.substr(s, e - s));
  const auto [p0_start, p0_end] = line_range(l0);
  const bool soft_l0 = std::binary_search(soft_breaks.begin(), soft_breaks.end(), l0);
  BlockStyle surviving = block_or_plain(blocks, l0);
  bool joined = soft_l0;
  // The merged paragraph normally keeps the first one's block. If the first was empty and the
  // range ends where the last begins, all remaining old text is the last one's, so its block and
  // soft break survive: removing an empty plain paragraph above a bullet item leaves the bullet.
  if (l1 > l0 && p0_start == p0_end && opens_paragraph(text, e)) {
    surviving = block_or_plain(blocks, l1);
    joined = std::binary_search(soft_breaks.begin(), soft_breaks.end(), l1) && l0 != 0;
  }
  if (blocks.size() <= l0) blocks.resize(l0 + 1, BlockStyle{BlockKind::PlainBlock, 0});
  blocks.erase(
      blocks.begin() + static_cast<std::ptrdiff_t>(l0 + 1),
      blocks.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(l1 + 1, blocks.size())));
  blocks[l0] = surviving;
  // Without `new_block`, added paragraphs continue code but not lists, which fall back to plain.
  const BlockStyle started = new_block ? *new_block
                             : surviving.kind == BlockKind::CodeBlock
                                 ? BlockStyle{BlockKind::CodeBlock, 0}
                                 : BlockStyle{BlockKind::PlainBlock, 0};
  blocks.insert(
      blocks.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(l0 + 1, blocks.size())),
      a, started);
  std::vector<std::uint32_t> breaks;
  // Breaks inside the replaced paragraphs are dropped, and later ones move by the change in line
  // feeds: with `l0` 1, `l1` 2 and `a` 0, break 4 becomes 3.
  for (const std::uint32_t i : soft_breaks) {
    if (i < l0) {
      breaks.push_back(i);
    } else if (i > l1) {
      const std::uint64_t moved = i + a - (l1 - l0);
      if (moved != 0) breaks.push_back(static_cast<std::uint32_t>(moved));
    }
  }
  if (joined && l0 != 0) breaks.push_back(static_cast<std::uint32_t>(l0));
  if (soft) {
    for (std::uint64_t i = 1; i <= a; ++i)
      breaks.push_back(static_cast<std::uint32_t>(l0 + i));
  }
  soft_breaks = std::move(breaks);
  styles = shift_styles(styles, s, e, t, inherited);
  replace_text(s, e - s, t);
  anchor = head = s + n;
  cancel_composition();
  // Runs last, once text and caret are final: it sorts the breaks appended out of order above and
  // joins the spans that `shift_styles` split.
  normalize();
  edited = true;
}

}  // namespace tarn
