#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct FamilyEntry {
  std::string name;
  bool generic = false;  // a CSS generic family, name in lower case
  bool operator==(const FamilyEntry&) const = default;
};

// A CSS font-family list: comma-separated names, quoted or not; unquoted
// names have their white space collapsed and generic families recognised
// with letter case ignored.
std::vector<FamilyEntry> parse_family_list(std::string_view list);

// Whether any entry is the generic family ui-monospace.
bool names_ui_monospace(std::string_view list);

// The Linux families that stand for a Windows family name (the name
// itself when it is not one of them), in preference order.
std::vector<std::string> linux_family_names(std::string_view name);

}  // namespace tarn
