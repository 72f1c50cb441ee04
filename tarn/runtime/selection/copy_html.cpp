/*
 * Walks the selection's pieces in order and grows one HTML string from them. Each piece is
 * classified by climbing from its element through the roles of its ancestors, which yields a block
 * context that compares equal for pieces of the same block. The writer holds the last context, the
 * last element and a stack of open lists, and from the change of context decides which tags to
 * close, keep or open. Closing tags are therefore written only when the next piece arrives, or by
 * the final call that ends the fragment.
 */
#include "tarn/runtime/selection/copy_html.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tarn/el/semantics.h"
#include "tarn/el/text_copy.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

enum class HtmlBlockKind : std::uint8_t { Heading, ListItem, TableCell, Code, Paragraph, None };

// A piece's block and the elements that make it the same block as
// another's: the heading; the list and item; the table, row and cell; the
// code group; the paragraph's element.
struct HtmlBlockContext {
  // None stands for a writer that has written nothing yet; block_context does not produce it.
  HtmlBlockKind kind = HtmlBlockKind::None;
  std::uint32_t level = 0;  // a heading's
  bool flag = false;        // ordered list, or header cell
  // Node indices, outermost element first. Kinds that need fewer leave the rest at 0, so that
  // equality compares only what matters.
  std::uint32_t outer = 0;
  std::uint32_t middle = 0;
  std::uint32_t inner = 0;

  friend bool operator==(const HtmlBlockContext&, const HtmlBlockContext&) = default;
};

// `item` is the item opened last in the list; a list that lies beneath it nests inside its open
// li.
struct OpenList {
  std::uint32_t list = 0;
  std::uint32_t item = 0;
  bool ordered = false;
};

using Nodes = std::span<const RetainedNode>;

// The search starts at the parent, so the node's own role is not considered.
std::optional<std::uint32_t> nearest_with_role(Nodes nodes, std::uint32_t from,
                                               std::string_view role) {
  for (std::optional<std::uint32_t> at = nodes[from].parent; at; at = nodes[*at].parent)
    if (nodes[*at].role == role) return at;
  return std::nullopt;
}

bool is_ancestor(Nodes nodes, std::uint32_t ancestor, std::uint32_t node) {
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent)
    if (*at == ancestor) return true;
  return false;
}

const Semantics* semantics_of(const RetainedNode& node) {
  return node.semantics ? &**node.semantics : nullptr;
}

// A marker such as "3." numbers its list.
bool numbered_marker(Nodes nodes, std::uint32_t item) {
  // In tree order an item's first child directly follows it, and that is where the marker's text
  // is looked for.
  if (item + 1 >= nodes.size() || !nodes[item + 1].text) return false;
  std::string_view text = (*nodes[item + 1].text)->text;
  if (text.empty()) return false;
  // "3." loses its dot and leaves only digits, so the list is ordered; a bullet character fails
  // the digit test.
  while (text.ends_with('.'))
    text.remove_suffix(1);
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

HtmlBlockContext cell_context(Nodes nodes, std::uint32_t cell) {
  // A cell without a row ancestor stands for its own row, and a row without a table for its own
  // table, so unrelated cells are not merged.
  const std::uint32_t row = nearest_with_role(nodes, cell, "row").value_or(cell);
  const std::uint32_t table = nearest_with_role(nodes, cell, "table").value_or(row);
  const bool header = nodes[cell].role != "cell";
  return {HtmlBlockKind::TableCell, 0, header, table, row, cell};
}

std::uint32_t clamped_level(const Semantics* s) {
  // Without a stated level a heading becomes h2; stated ones are forced into the range HTML has,
  // so 0 gives 1 and 9 gives 6.
  if (!s || !s->heading_level) return 2;
  return std::clamp<std::uint32_t>(*s->heading_level, 1, 6);
}

// The block of the piece of `element`; none for a list's own bullet.
std::optional<HtmlBlockContext> block_context(Nodes nodes, std::uint32_t element) {
  // The climb begins at the element itself and the innermost known role wins: a heading inside a
  // list item is a heading, and plain text inside a cell belongs to the cell.
  for (std::optional<std::uint32_t> at = element; at; at = nodes[*at].parent) {
    const std::string_view role = nodes[*at].role;
    if (role == "cell" || role == "rowheader" || role == "columnheader")
      return cell_context(nodes, *at);
    if (role == "heading")
      return HtmlBlockContext{
          HtmlBlockKind::Heading, clamped_level(semantics_of(nodes[*at])), false, *at, 0, 0};
    if (role == "listitem") {
      const Semantics* own = semantics_of(nodes[element]);
      // The li element draws its own marker, so copying the bullet's text as well would show it
      // twice.
      if (own && own->list_marker != 0) return std::nullopt;
      const std::uint32_t list = nearest_with_role(nodes, *at, "list").value_or(*at);
      return HtmlBlockContext{
          HtmlBlockKind::ListItem, 0, numbered_marker(nodes, *at), list, *at, 0};
    }
  }
  const RetainedNode& node = nodes[element];
  // Reached only when no ancestor has a known role. Code is identified by its parent, so that
  // sibling code elements share one pre block.
  if (node.text && (*node.text)->code != 0)
    return HtmlBlockContext{HtmlBlockKind::Code, 0, false, node.parent.value_or(element), 0, 0};
  return HtmlBlockContext{HtmlBlockKind::Paragraph, 0, false, element, 0, 0};
}

bool same_cell_row(const HtmlBlockContext& a, const HtmlBlockContext& b) {
  return a.kind == HtmlBlockKind::TableCell && b.kind == HtmlBlockKind::TableCell &&
         a.outer == b.outer && a.middle == b.middle;
}

bool same_table(const HtmlBlockContext& a, const HtmlBlockContext& b) {
  return a.kind == HtmlBlockKind::TableCell && b.kind == HtmlBlockKind::TableCell &&
         a.outer == b.outer;
}

// An item's li stays open until the next item or the end of its list, hence both tags close
// together.
std::string_view list_close(bool ordered) {
  return ordered ? "</li></ol>" : "</li></ul>";
}

// The fragment as it grows, with the open block and the open lists.
struct HtmlWriter {
  Nodes nodes;
  std::string out;
  HtmlBlockContext previous;
  std::vector<OpenList> lists;
  std::optional<std::uint32_t> previous_element;

  // `next` is the block about to open, or null at the end. After a cell, a next cell of the same
  // row closes only the cell, one of another row also closes the row, and one of another table
  // closes all three. List items write nothing here, because their tags depend on the list stack.
  void close_block(const HtmlBlockContext* next) {
    switch (previous.kind) {
      case HtmlBlockKind::Heading:
        out += "</h" + std::to_string(previous.level) + ">";
        break;
      case HtmlBlockKind::Code:
        out += "</code></pre>";
        break;
      case HtmlBlockKind::Paragraph:
        out += "</p>";
        break;
      case HtmlBlockKind::TableCell:
        out += previous.flag ? "</th>" : "</td>";
        if (!next || !same_cell_row(previous, *next)) out += "</tr>";
        if (!next || !same_table(previous, *next)) out += "</table>";
        break;
      case HtmlBlockKind::ListItem:
      case HtmlBlockKind::None:
        break;
    }
  }

  void close_lists() {
    for (; !lists.empty(); lists.pop_back())
      out += list_close(lists.back().ordered);
  }

  void open_list_item(const HtmlBlockContext& block) {
    // Drops the lists that neither are the new item's list nor hold it in their open item. With
    // list A at item 1 and B nested in it, a following item 2 of A closes B and continues A, while
    // a first item of B leaves A open and nests inside its li.
    while (!lists.empty() && lists.back().list != block.outer &&
           !is_ancestor(nodes, lists.back().item, block.outer)) {
      out += list_close(lists.back().ordered);
      lists.pop_back();
    }
    if (!lists.empty() && lists.back().list == block.outer) {
      out += "</li><li>";
      lists.back().item = block.middle;
      return;
    }
    out += block.flag ? "<ol><li>" : "<ul><li>";
    lists.push_back({block.outer, block.middle, block.flag});
  }

  void open_block(const HtmlBlockContext& block) {
    // Any block other than a list item ends all open lists; otherwise it would land inside the
    // last li.
    close_lists();
    switch (block.kind) {
      case HtmlBlockKind::TableCell:
        // `previous` still describes the block just closed, so a cell that continues its table or
        // row does not open it again.
        if (!same_table(previous, block)) out += "<table>";
        if (!same_cell_row(previous, block)) out += "<tr>";
        out += block.flag ? "<th>" : "<td>";
        break;
      case HtmlBlockKind::Code:
        out += "<pre><code>";
        break;
      case HtmlBlockKind::Paragraph:
        out += "<p>";
        break;
      case HtmlBlockKind::Heading:
        out += "<h" + std::to_string(block.level) + ">";
        break;
      case HtmlBlockKind::ListItem:
      case HtmlBlockKind::None:
        break;
    }
  }

  void join_inside(std::uint32_t element, std::string_view html) {
    // Elements on different lines of one block are parted by a line break, neighbours on a line by
    // one space unless either side already brings it.
    if (!previous_element || !elements_side_by_side(nodes, *previous_element, element)) {
      out += "<br>";
    } else if (!out.ends_with(' ') && !html.starts_with(' ')) {
      out += ' ';
    }
  }

  void write(std::uint32_t element, const HtmlBlockContext& block, std::string_view html) {
    if (previous.kind != HtmlBlockKind::None && block == previous) {
      join_inside(element, html);
    } else {
      // Closing comes before opening, and `previous` is replaced only after both, since both read
      // it.
      close_block(&block);
      if (block.kind == HtmlBlockKind::ListItem) {
        open_list_item(block);
      } else {
        open_block(block);
      }
    }
    out += html;
    previous = block;
    previous_element = element;
  }

  void finish() {
    // At most one of these two calls writes anything: lists are still open only when the last
    // block was a list item.
    close_block(nullptr);
    close_lists();
  }
};

bool blank(std::string_view text) {
  return std::ranges::all_of(
      text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; });
}

}  // namespace

std::optional<std::string> selection_html(const SelectableView& view, const SelectionStore& store) {
  // A row reference points into a list's collected rows rather than the node tree, whose ancestors
  // the block contexts are read from.
  if (selection_anchor_ref(view, store).kind == SelectableRef::Kind::Row) return std::nullopt;
  const std::vector<SelectionPiece> pieces = selection_pieces(view, store);
  HtmlWriter writer{view.nodes, {}, {}, {}, {}};
  for (const SelectionPiece& piece : pieces) {
    const auto element = static_cast<std::uint32_t>(piece.node);
    const RetainedNode& node = view.nodes[element];
    if (!node.text) continue;
    const std::optional<HtmlBlockContext> block = block_context(view.nodes, element);
    // Bullets and blank pieces are skipped before they reach the writer, so they open no empty
    // block and do not affect how the next piece is joined.
    if (!block) continue;
    const std::string html = html_for_range(**node.text, static_cast<std::uint32_t>(piece.start),
                                            static_cast<std::uint32_t>(piece.end));
    if (blank(html)) continue;
    writer.write(element, *block, html);
  }
  // Only a write sets this element, so without it the fragment is empty.
  if (!writer.previous_element) return std::nullopt;
  writer.finish();
  return std::move(writer.out);
}

}  // namespace tarn
