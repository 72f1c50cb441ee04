#include "tarn-text/fonts/family_list.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarn {

namespace {

// Spelled in lower case because parsed names are lowered before they are looked up here.
constexpr std::array<std::string_view, 13> kGenerics = {
    "serif",         "sans-serif",   "monospace",  "cursive", "fantasy", "system-ui", "ui-serif",
    "ui-sans-serif", "ui-monospace", "ui-rounded", "emoji",   "math",    "fangsong"};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

struct FamilyMapping {
  std::string_view windows;
  // Unused slots are empty views, which linux_family_names skips.
  std::array<std::string_view, 3> targets;
};

// The one table of Windows family names and the Linux families that stand
// for them.
constexpr FamilyMapping kWindowsFamilies[] = {
    {"Segoe UI", {"Inter", "DejaVu Sans", {}}},
    {"Cascadia Mono", {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}},
    {"Consolas", {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}},
    {"Courier New", {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}},
    {"Cambria Math", {"Noto Sans Math", "DejaVu Math TeX Gyre", {}}},
    {"Segoe UI Emoji", {"Noto Color Emoji", {}, {}}},
    {"Segoe UI Symbol", {"Noto Sans Symbols", "DejaVu Sans", {}}},
};

}  // namespace

std::vector<FamilyEntry> parse_family_list(std::string_view list) {
  std::vector<FamilyEntry> entries;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (std::isspace(static_cast<unsigned char>(list[i])) || list[i] == ','))
      ++i;
    if (i >= list.size()) break;
    // A quoted name keeps its case and inner spaces and is never generic, so "Serif" in quotes
    // stays a named family. A missing closing quote makes the rest of the list the name, and empty
    // quotes add no entry.
    if (list[i] == '"' || list[i] == '\'') {
      char quote = list[i++];
      size_t end = list.find(quote, i);
      if (end == std::string_view::npos) end = list.size();
      if (end > i) entries.push_back({std::string(list.substr(i, end - i)), false});
      i = std::min(list.size(), end + 1);
      // Text between the closing quote and the next comma is dropped.
      while (i < list.size() && list[i] != ',')
        ++i;
      continue;
    }
    size_t end = list.find(',', i);
    if (end == std::string_view::npos) end = list.size();
    std::string name;
    // The input `Noto   Sans , SERIF` yields Noto Sans, then serif marked generic.
    for (size_t k = i; k < end; ++k) {
      bool space = std::isspace(static_cast<unsigned char>(list[k]));
      if (space && (name.empty() || name.back() == ' ')) continue;
      name.push_back(space ? ' ' : list[k]);
    }
    while (!name.empty() && name.back() == ' ')
      name.pop_back();
    if (!name.empty()) {
      std::string lower = ascii_lower(name);
      bool generic = std::find(kGenerics.begin(), kGenerics.end(), lower) != kGenerics.end();
      entries.push_back({generic ? lower : name, generic});
    }
    i = end;
  }
  return entries;
}

bool names_ui_monospace(std::string_view list) {
  std::vector<FamilyEntry> entries = parse_family_list(list);
  return std::any_of(entries.begin(), entries.end(),
                     [](const FamilyEntry& e) { return e.generic && e.name == "ui-monospace"; });
}

// Letter case is ignored, so consolas gives three names with DejaVu Sans Mono first. A name
// without a row comes back as spelled, so the result is never empty.
std::vector<std::string> linux_family_names(std::string_view name) {
  for (const FamilyMapping& mapping : kWindowsFamilies) {
    if (!ascii_iequal(mapping.windows, name)) continue;
    std::vector<std::string> names;
    for (std::string_view target : mapping.targets) {
      if (!target.empty()) names.emplace_back(target);
    }
    return names;
  }
  return {std::string(name)};
}

}  // namespace tarn
