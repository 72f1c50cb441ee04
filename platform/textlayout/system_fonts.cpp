/*
 * Turns font requests into lists of installed font files through fontconfig's current
 * configuration. Both lookups return through append_unique, so a path keeps the place where it was
 * first found. A family lookup lists the files of each name in turn; a fallback lookup sorts the
 * installed fonts once for the request, then picks a font for each character. The configuration is
 * loaded before the first fontconfig pattern is made.
 */
#include "platform/textlayout/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>

namespace textlayout {

namespace {

void append_unique(FontFileList& list, std::filesystem::path path) {
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(std::move(path));
}

// The string belongs to the pattern, so it is copied into a path that outlives the font set.
std::optional<std::filesystem::path> file_of(FcPattern* pattern) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  return std::filesystem::path(reinterpret_cast<const char*>(file));
}

void append_family_files(FontFileList& list, const char* family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // A collection file gives one entry per face index, so one path can come up several times here;
  // append_unique drops the repeats.
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  if (set != nullptr) {
    std::vector<std::filesystem::path> found;
    for (int i = 0; i < set->nfont; ++i) {
      if (auto path = file_of(set->fonts[i])) found.push_back(std::move(*path));
    }
    // fontconfig lists in no stable order; sort so results repeat.
    std::sort(found.begin(), found.end());
    for (auto& path : found)
      append_unique(list, std::move(path));
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
}

}  // namespace

void load_font_configuration() {
  static std::once_flag once;
  std::call_once(once, [] { FcInit(); });
}

FontFileList system_family_font_files(std::span<const std::string> names) {
  load_font_configuration();
  FontFileList list;
  for (const std::string& name : names)
    append_family_files(list, name.c_str());
  return list;
}

FontFileList system_fallback_font_files(const FallbackFontRequest& request) {
  FontFileList list;
  if (request.text.empty()) return list;
  load_font_configuration();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  if (request.locale && !request.locale->empty()) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(request.locale->c_str()));
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  if (sorted != nullptr) {
    // These pointers are borrowed from the sorted patterns and are valid only until the set is
    // destroyed. A font without a charset stays null and is passed over.
    std::vector<FcCharSet*> charsets(sorted->nfont, nullptr);
    for (int i = 0; i < sorted->nfont; ++i)
      FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charsets[i]);
    for (char32_t c : request.text) {
      // The first font in sort order that has the character wins and ends the search; a character
      // that no font has adds nothing.
      for (int i = 0; i < sorted->nfont; ++i) {
        if (charsets[i] == nullptr || !FcCharSetHasChar(charsets[i], c)) continue;
        if (auto path = file_of(sorted->fonts[i])) {
          append_unique(list, *path);
          FcChar8* family = nullptr;
          if (request.all_faces &&
              FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
            append_family_files(list, reinterpret_cast<const char*>(family));
          }
        }
        break;
      }
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  return list;
}

}  // namespace textlayout
