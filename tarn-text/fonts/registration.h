#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/textlayout/font_collection.h"
#include "platform/textlayout/system_fonts.h"

namespace tarn {

using textlayout::FontFileList;

// The font collection of a text context with its bookkeeping of which
// system files and names it has already taken up.
struct FontState {
  textlayout::FontCollection collection;
  std::unordered_map<std::string, std::vector<uint64_t>> registered_files;  // path -> family ids
  std::unordered_set<std::string> attempted_names;
};

// The files of the named system families, Windows names through the
// family table.
FontFileList system_family_font_files(std::span<const std::string> names);

// The names of the listed families (Windows names through the table) that
// the collection knows, each once, in order.
std::vector<std::string> known_family_names(const textlayout::FontCollection& collection,
                                            std::span<const std::string> names);

// Registers each path once; ids the collection did not hold before, per
// file, each once in the result. With a limit only the first paths count.
std::vector<uint64_t> register_font_files(FontState& fonts, const FontFileList& paths,
                                          std::optional<size_t> limit = std::nullopt);
// Loads the named families of the list the collection lacks, each name
// looked up once; true when a lookup found files.
bool load_named_families(FontState& fonts, std::string_view list);

inline constexpr std::string_view kMonospaceChain[] = {"Cascadia Mono", "Consolas", "Courier New"};
std::vector<std::string> monospace_families(FontState& fonts);

// A process-wide store of family names that are never freed.
std::string_view intern_family_name(std::string_view name);

// The thread's configured family lists.
struct FontConfig {
  uint64_t generation = 0;
  std::optional<std::pair<std::string, std::string>> families;
};
const FontConfig& thread_font_config();
void set_font_config(std::string_view primary, std::string_view secondary);

}  // namespace tarn
