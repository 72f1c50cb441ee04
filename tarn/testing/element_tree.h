#pragma once

#include <string>

namespace tarn {
struct El;
}

namespace tarn::testing {

// One line per element, indented two spaces per level: its key ("-" when it
// has none), its role, and its text in double quotes when it has one.
// Children held in a memo slot come first, as the commit sees them.
std::string dump_element_tree(const El& root);

}  // namespace tarn::testing
