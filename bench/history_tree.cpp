/*
 * Builds the history list as an element tree from packed styles and a flat vector of texts, where
 * row i has its title at 2 * i and its subtitle at 2 * i + 1. Text lengths come from a fixed
 * pseudo-random sequence, so repeated builds give the same content. build_history_tree makes every
 * row anew, while MemoHistoryView keeps a shell without rows and one memo part per row, and
 * rebuilds just the parts that no longer hold. Both views change the same title through
 * switch_title.
 */
#include "bench/history_tree.h"

#include "platform/flexgrid/style.h"
#include "tarn/states/handler_cx.h"

namespace bench {

using flexgrid::FullStyle;
using flexgrid::Length;
using tarn::Dimension;
using tarn::El;

HistoryStyles history_styles() {
  auto relative = [] {
    FullStyle s;
    s.position = flexgrid::Position::Relative;
    // Nothing shrinks unless its own style says so; rows therefore keep their height and overflow
    // the list.
    s.flex_shrink = 0.0f;
    s.min_size = {Length::points(0), Length::points(0)};
    return s;
  };
  HistoryStyles out;
  FullStyle root = relative();
  root.flex_direction = flexgrid::FlexDirection::Column;
  root.size = {Length::points(1200), Length::points(800)};
  root.padding = {Length::points(16), Length::points(16), Length::points(16), Length::points(16)};
  out.root = tarn::pack_layout_style(root);

  FullStyle header = relative();
  header.size.height = Length::points(56);
  header.gap.width = Length::points(12);
  header.align_items.keyword = flexgrid::ItemAlign::Center;
  out.header = tarn::pack_layout_style(header);

  FullStyle list = relative();
  list.flex_direction = flexgrid::FlexDirection::Column;
  // With a zero basis the list is sized from the height the header leaves, not from its rows, so
  // there is something to scroll.
  list.flex_grow = 1.0f;
  list.flex_shrink = 1.0f;
  list.flex_basis = Length::points(0);
  list.overflow_x = list.overflow_y = flexgrid::Overflow::Scroll;
  out.list = tarn::pack_layout_style(list);

  FullStyle row = relative();
  // 12 above and below the 48-point leaf make 72, the row pitch of history_frame.cpp, as long as
  // the text column is no taller.
  row.padding = {Length::points(12), Length::points(12), Length::points(12), Length::points(12)};
  row.gap.width = Length::points(8);
  row.align_items.keyword = flexgrid::ItemAlign::Center;
  out.row = tarn::pack_layout_style(row);

  FullStyle col = relative();
  col.flex_direction = flexgrid::FlexDirection::Column;
  col.gap.height = Length::points(2);
  out.text_col = tarn::pack_layout_style(col);
  out.stats_col = tarn::pack_layout_style(col);
  return out;
}

namespace {

// Row `row`'s title or subtitle cut to `chars` characters. The row number
// leads, marked differently for the two, so every text of the tree is its
// own string even at six characters, as a real history's texts are: the
// text caches see 1,818 strings, not a handful.
std::string history_text(int row, bool subtitle, std::size_t chars) {
  static constexpr const char* kChampions[] = {"Ahri",   "Zed",   "Jinx",  "Thresh",
                                               "Lux",    "Garen", "Vi",    "Kaisa",
                                               "Ezreal", "Leona", "Yasuo", "Orianna"};
  static constexpr const char* kModes[] = {"Ranked Solo", "Ranked Flex", "Normal Draft", "ARAM"};
  const auto n = static_cast<unsigned>(row);
  std::string text;
  if (subtitle) {
    // The offsets of 10 keep the seconds and the last two numbers at two digits without any
    // padding code.
    text = std::to_string(row) + ": " + std::to_string(n * 7 % 19) + "/" +
           std::to_string(n * 3 % 11) + "/" + std::to_string(n * 5 % 23) + " - " +
           std::to_string(90 + n * 37 % 250) + " CS - " + std::to_string(18 + n % 27) + ":" +
           std::to_string(10 + n * 13 % 50) + " - 2026-" + std::to_string(10 + n % 3) + "-" +
           std::to_string(10 + n % 19);
  } else {
    // The two names never match, since n and 5n + 7 always differ modulo 12. Row 0 gives "#0 Ahri
    // vs Kaisa - Ranked Solo - Victory in 18 min" before the cut.
    text = "#" + std::to_string(row) + " " + kChampions[n % 12] + " vs " +
           kChampions[(n * 5 + 7) % 12] + " - " + kModes[n % 4] + " - Victory in " +
           std::to_string(18 + n % 27) + " min";
  }
  // Row 0's subtitle is 37 characters long, so a length of 40 appends once, to 42, and resize cuts
  // it back. Without the loop, resize would fill the end with null characters.
  while (text.size() < chars)
    text += " - GG";
  text.resize(chars);
  return text;
}

// The length the tree's LCG draws for each text in turn.
std::vector<std::size_t> history_text_lengths(int rows) {
  std::vector<std::size_t> lengths;
  std::uint32_t s = 1;
  for (int i = 0; i < 2 * rows; ++i) {
    s = s * 1664525u + 1013904223u;
    // The same formula as text_lengths in history_frame.cpp, so that frame's 12 rows have the
    // lengths of this tree's first 12; change the two together.
    lengths.push_back(6 + ((s >> 16) % 35));
  }
  return lengths;
}

}  // namespace

std::vector<std::string> history_texts(int rows) {
  std::vector<std::string> texts;
  const std::vector<std::size_t> lengths = history_text_lengths(rows);
  // Index 7, for example, is row 3's subtitle.
  for (std::size_t i = 0; i < lengths.size(); ++i)
    texts.push_back(history_text(static_cast<int>(i / 2), i % 2 == 1, lengths[i]));
  return texts;
}

std::vector<std::string> history_texts_of_one_letter(int rows) {
  std::vector<std::string> texts;
  // Same lengths as history_texts, but at most 35 distinct strings, because texts of equal length
  // are identical.
  for (std::size_t length : history_text_lengths(rows))
    texts.emplace_back(length, 'x');
  return texts;
}

namespace {

// Replaces the whole style, so it goes on a fresh element, before any builder call that sets part
// of the style.
El with_style(El e, const tarn::PackedStyle& style) {
  e.style = style;
  return e;
}

El leaf(float w, float h) {
  return El{}.width(Dimension::points(w)).height(Dimension::points(h)).flex_shrink(0.0f);
}

}  // namespace

El build_history_row(const HistoryStyles& st, const std::vector<std::string>& texts, int i) {
  std::vector<El> stats;
  stats.reserve(3);
  for (int k = 0; k < 3; ++k)
    stats.push_back(leaf(56, 12));
  std::vector<El> text_col;
  text_col.reserve(2);
  text_col.push_back(tarn::el::text(texts[2 * static_cast<std::size_t>(i)]));
  text_col.push_back(tarn::el::text(texts[2 * static_cast<std::size_t>(i) + 1]));

  std::vector<El> cells;
  cells.reserve(5);
  cells.push_back(leaf(48, 48));
  cells.push_back(with_style(El{}, st.text_col).children(std::move(text_col)));
  // An empty growing cell takes the spare width and pushes the stats and the last leaf to the
  // row's far end.
  cells.push_back(El{}.flex(1.0f));
  cells.push_back(with_style(El{}, st.stats_col).children(std::move(stats)));
  cells.push_back(leaf(32, 32));
  // The press handler captures i by value because it runs after this call has returned.
  return with_style(El{}, st.row)
      .key(std::to_string(i))
      .background(tarn::Color{0.1f, 0.1f, 0.1f, 1.0f})
      .on_press([i](HistoryApp& app, tarn::HandlerCx&) { app.pressed = i; })
      .on_layout_tx([](HistoryApp&, const tarn::Rect&, tarn::HandlerCx&) {})
      .children(std::move(cells));
}

El build_history_tree(const HistoryStyles& st, const std::vector<std::string>& texts) {
  std::vector<El> header;
  header.reserve(4);
  for (int k = 0; k < 4; ++k)
    header.push_back(leaf(160, 40));
  // A last title without a subtitle makes no row.
  const int count = static_cast<int>(texts.size() / 2);
  std::vector<El> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    rows.push_back(build_history_row(st, texts, i));
  // The list must stay the second child: MemoHistoryView reaches its rows through
  // children_list[1].
  return with_style(El{}, st.root)
      .child(with_style(El{}, st.header).children(std::move(header)))
      .child(with_style(El{}, st.list).children(std::move(rows)));
}

namespace {

void switch_title(std::vector<std::string>& texts) {
  std::string& title = texts[2 * static_cast<std::size_t>(kChangedRow)];
  // Alternates between 37 and 42 characters, so each call gives a text of another length than the
  // last. The vector must reach past kChangedRow.
  title = history_text(kChangedRow, false, title.size() == 37 ? 42 : 37);
}

}  // namespace

void HistoryView::change_title() {
  switch_title(texts_);
}

// shell_ is built from styles_ and texts_, so the class has to declare it after both.
MemoHistoryView::MemoHistoryView()
    : styles_(history_styles()),
      texts_(history_texts()),
      shell_(build_history_tree(styles_, texts_)) {
  std::vector<El>& rows = shell_.children_list[1].children_list;
  rows_.reserve(rows.size());
  for (El& row : rows)
    rows_.push_back(tarn::el::memo_part([&] { return std::move(row); }));
  // The elements left here have been moved from, so they go once every part is filled; otherwise
  // view() would hand them out ahead of the real rows.
  rows.clear();
}

// As the History view hands its cards out: each row again while what it
// read still holds.
El MemoHistoryView::view() {
  // Rows are added to a copy, as adding them to shell_ itself would pile up another set at each
  // call.
  El root = shell_;
  tarn::ElChildren& rows = root.children_list[1].children_list;
  rows.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!tarn::el::reuse_memo_part(rows_[i])) build_row(i);
    rows.push_back(rows_[i].element);
  }
  return root;
}

void MemoHistoryView::change_title() {
  switch_title(texts_);
  // texts_ is a plain vector and its change signals nothing to the memo part, so the row is
  // rebuilt here.
  build_row(kChangedRow);
}

void MemoHistoryView::build_row(std::size_t i) {
  rows_[i] =
      tarn::el::memo_part([&] { return build_history_row(styles_, texts_, static_cast<int>(i)); });
}

}  // namespace bench
