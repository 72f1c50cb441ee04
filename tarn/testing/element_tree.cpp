/*
 * Walks the tree depth first, each element's line before its children's, with all levels appending
 * to one string; at depth 2 the line of an element without key starts with four spaces and "-".
 */
#include "tarn/testing/element_tree.h"

#include "tarn/el/el.h"

namespace tarn::testing {
namespace {

void dump_into(const El& e, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += e.key_text ? *e.key_text : "-";
  out += ' ';
  out += e.role_name();
  if (e.text) {
    out += " \"";
    out += (*e.text)->text;
    out += '"';
  }
  out += '\n';
  for (const El& c : e.memo_children())
    dump_into(c, depth + 1, out);
  for (const El& c : e.children_list)
    dump_into(c, depth + 1, out);
}

}  // namespace

std::string dump_element_tree(const El& root) {
  std::string out;
  dump_into(root, 0, out);
  return out;
}

}  // namespace tarn::testing
