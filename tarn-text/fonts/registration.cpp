/*
 * Finds system font files by family name, registers them in a FontState's collection and remembers
 * what was already tried. Requested names first pass through linux_family_names, and the files
 * found go to register_font_files, which ties each path to the families it added.
 * load_named_families and monospace_families are built on these two steps. Separately, the code
 * keeps a shared store of interned names and a per-thread font configuration.
 */
#include "tarn-text/fonts/registration.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "tarn-text/fonts/family_list.h"

namespace tarn {

namespace {

thread_local FontConfig font_config;

}  // namespace

FontFileList system_family_font_files(std::span<const std::string> names) {
  std::vector<std::string> linux_names;
  for (const std::string& name : names) {
    for (std::string& linux_name : linux_family_names(name))
      linux_names.push_back(std::move(linux_name));
  }
  return textlayout::system_family_font_files(linux_names);
}

std::vector<std::string> known_family_names(const textlayout::FontCollection& collection,
                                            std::span<const std::string> names) {
  std::vector<std::string> known;
  for (const std::string& name : names) {
    for (std::string& linux_name : linux_family_names(name)) {
      std::optional<uint64_t> id = collection.family_id(linux_name);
      if (!id) continue;
      // Comparing the collection's own spelling merges several aliases that resolve to one family.
      std::string registered = collection.family(*id)->name;
      if (std::find(known.begin(), known.end(), registered) == known.end())
        known.push_back(std::move(registered));
    }
  }
  return known;
}

std::vector<uint64_t> register_font_files(FontState& fonts, const FontFileList& paths,
                                          std::optional<size_t> limit) {
  std::vector<uint64_t> result;
  // The limit counts paths, including ones registered earlier, not the families that result.
  size_t count = limit ? std::min(*limit, paths.size()) : paths.size();
  for (size_t i = 0; i < count; ++i) {
    std::string path = paths[i].string();
    auto it = fonts.registered_files.find(path);
    if (it == fonts.registered_files.end()) {
      // The new families are the difference between the id lists before and after registration;
      // the binary search relies on family_ids returning ascending ids.
      std::vector<uint64_t> before = fonts.collection.family_ids();
      fonts.collection.register_file(paths[i]);
      std::vector<uint64_t> ids;
      for (uint64_t id : fonts.collection.family_ids()) {
        if (!std::binary_search(before.begin(), before.end(), id)) ids.push_back(id);
      }
      // A file that added no family is stored with an empty list, so later calls do not register
      // it again.
      it = fonts.registered_files.emplace(path, std::move(ids)).first;
    }
    for (uint64_t id : it->second) {
      if (std::find(result.begin(), result.end(), id) == result.end()) result.push_back(id);
    }
  }
  return result;
}

bool load_named_families(FontState& fonts, std::string_view list) {
  bool found = false;
  for (const FamilyEntry& entry : parse_family_list(list)) {
    if (entry.generic || !known_family_names(fonts.collection, std::span(&entry.name, 1)).empty())
      continue;
    // The name is recorded before the lookup, so one without files is not searched for again in
    // this FontState.
    if (!fonts.attempted_names.insert(entry.name).second) continue;
    FontFileList files = system_family_font_files(std::span(&entry.name, 1));
    register_font_files(fonts, files);
    found = found || !files.empty();
  }
  return found;
}

std::vector<std::string> monospace_families(FontState& fonts) {
  std::vector<std::string> chain(std::begin(kMonospaceChain), std::end(kMonospaceChain));
  register_font_files(fonts, system_family_font_files(chain), 12);
  return known_family_names(fonts.collection, chain);
}

std::string_view intern_family_name(std::string_view name) {
  static std::mutex lock;
  // Each string has its own allocation, so views handed out earlier stay valid when the vector
  // grows.
  static std::vector<std::unique_ptr<const std::string>> names;
  std::lock_guard guard(lock);
  for (const auto& entry : names) {
    if (*entry == name) return *entry;
  }
  names.push_back(std::make_unique<const std::string>(name));
  return *names.back();
}

const FontConfig& thread_font_config() {
  return font_config;
}

void set_font_config(std::string_view primary, std::string_view secondary) {
  // Setting the same pair again leaves the generation alone, so a changed generation means changed
  // lists; 0 means none were set on this thread.
  if (font_config.families && font_config.families->first == primary &&
      font_config.families->second == secondary) {
    return;
  }
  font_config.families = std::make_pair(std::string(primary), std::string(secondary));
  ++font_config.generation;
}

}  // namespace tarn
