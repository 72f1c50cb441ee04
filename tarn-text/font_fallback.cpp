// Font fallback during shaping and the font stacks of a text context.
#include <algorithm>

#include "platform/textlayout/unicode.h"
#include "tarn-core/trace.h"
#include "tarn-text/context.h"
#include "tarn-text/fonts/family_list.h"
#include "tarn-text/fonts/language.h"
#include "tarn-text/fonts/ranking.h"

namespace tarn {

namespace {

// What one scan of a text found wanting. It is filled before any font is loaded, because Coverage
// caches face lookups that a load would make stale, and run_font_fallback acts on it afterwards.
struct FallbackNeeds {
  std::vector<size_t> rows;
  // Characters whose script row is first requested by this same text. Their coverage can be judged
  // only once the row's families are loaded.
  std::vector<std::pair<size_t, char32_t>> row_chars;
  // Uncovered CJK characters for a locale not yet in fallback_locales, without repeats and at most
  // 64 of them.
  std::vector<char32_t> locale_cjk;
  std::vector<char32_t> per_char_cjk;
  std::vector<char32_t> missing;
  bool math = false;
  bool emoji = false;
  [[nodiscard]] bool any() const {
    return !rows.empty() || !locale_cjk.empty() || !per_char_cjk.empty() || !missing.empty() ||
           math || emoji;
  }
};

bool contains(const std::vector<char32_t>& list, char32_t c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

std::vector<std::string> names_of(std::span<const std::string_view> names) {
  return std::vector<std::string>(names.begin(), names.end());
}

// Coverage by the primary faces and by each script row's fallback families,
// with the faces looked up once: the collection stays as it is while one
// text is scanned.
class Coverage {
 public:
  // Keeps a reference and two spans, so the collection, the primary faces and the rows must all
  // outlive this object.
  Coverage(const textlayout::FontCollection& fonts,
           std::span<const textlayout::FontDataRef> primary,
           std::span<const ScriptFallbackRow> rows)
      : fonts_(fonts), primary_(primary), rows_(rows), row_faces_(rows.size()) {}

  bool by_primary_faces(char32_t c) {
    // The optional tells "not looked up yet" from "looked up, nothing found". An empty result is
    // therefore kept and not searched for again.
    if (!primary_faces_) {
      primary_faces_.emplace();
      for (const textlayout::FontDataRef& data : primary_) {
        if (std::optional<uint32_t> face = fonts_.find_face(data->id(), 0))
          primary_faces_->push_back(*face);
      }
    }
    return has_glyph(*primary_faces_, c);
  }

  // row indexes the span given to the constructor, not the full table, unless that table is what
  // was passed.
  bool by_script_fallback(size_t row, char32_t c) {
    std::optional<std::vector<uint32_t>>& faces = row_faces_[row];
    if (!faces) {
      faces.emplace();
      for (uint64_t family : fonts_.fallbacks({std::string(rows_[row].script), ""})) {
        if (std::optional<uint32_t> face = fonts_.match_face(family, {})) faces->push_back(*face);
      }
    }
    return has_glyph(*faces, c);
  }

 private:
  bool has_glyph(std::span<const uint32_t> faces, char32_t c) const {
    return std::any_of(faces.begin(), faces.end(),
                       [&](uint32_t face) { return fonts_.face(face).has_glyph(c); });
  }

  const textlayout::FontCollection& fonts_;
  std::span<const textlayout::FontDataRef> primary_;
  std::span<const ScriptFallbackRow> rows_;
  std::optional<std::vector<uint32_t>> primary_faces_;
  std::vector<std::optional<std::vector<uint32_t>>> row_faces_;
};

}  // namespace

bool TextContext::covered_by_primary_faces(char32_t c) const {
  // A new Coverage for each call looks the faces up afresh, so fonts registered since the scan are
  // seen.
  return Coverage(fonts.collection, primary_faces_, {}).by_primary_faces(c);
}

bool TextContext::covered_by_script_fallback(const ScriptFallbackRow& row, char32_t c) const {
  // The row is wrapped as a span of one, hence index 0.
  return Coverage(fonts.collection, {}, std::span(&row, 1)).by_script_fallback(0, c);
}

// Works in two phases: the scan only collects needs, then the fonts are loaded group by group.
// What has been requested is remembered in fallback_, so later texts skip it, even where no font
// was found.
void TextContext::run_font_fallback(std::string_view text,
                                    const std::optional<std::string>& locale) {
  FallbackNeeds needs;
  FallbackState& f = fallback_;
  // The locale is compared as an optional, so having no locale counts as a locale of its own and
  // is recorded once like the others.
  bool locale_known = std::find(f.fallback_locales.begin(), f.fallback_locales.end(), locale) !=
                      f.fallback_locales.end();
  std::span<const ScriptFallbackRow> rows = script_fallback_rows();
  Coverage coverage(fonts.collection, primary_faces_, rows);
  // A character outside the CJK ranges asks the same as when it was seen
  // before in this text; CJK characters count their repeats.
  std::vector<char32_t> seen;
  // next_code_point moves offset past the character it reads, which is why the loop has no step of
  // its own.
  for (uint32_t offset = 0; offset < text.size();) {
    char32_t c = textlayout::next_code_point(text, offset);
    if (!is_cjk_code_point(c)) {
      // seen is kept sorted by inserting at the lower bound, so the lookup can be a binary search.
      auto at = std::lower_bound(seen.begin(), seen.end(), c);
      if (at != seen.end() && *at == c) continue;
      seen.insert(at, c);
    }
    bool row_hit = false;
    // The first row with a matching range wins; later rows are not tried for this character.
    for (size_t r = 0; r < rows.size() && !row_hit; ++r) {
      for (auto [first, last] : rows[r].ranges) {
        if (c < first || c > last) continue;
        row_hit = true;
        // requested_scripts holds one bit per row, so a row index must stay below 64.
        if (!(f.requested_scripts & (uint64_t{1} << r))) {
          f.requested_scripts |= uint64_t{1} << r;
          needs.rows.push_back(r);
        }
        // A character the script's families lack is looked up on its own,
        // once they are loaded.
        if (f.handled_code_points.contains(c) || contains(needs.missing, c)) break;
        // A row queued by this text is not loaded yet, so the character waits in row_chars. A row
        // requested by an earlier text can be tested right away.
        if (std::find(needs.rows.begin(), needs.rows.end(), r) != needs.rows.end()) {
          needs.row_chars.emplace_back(r, c);
        } else if (!coverage.by_script_fallback(r, c) && !coverage.by_primary_faces(c)) {
          needs.missing.push_back(c);
        }
        break;
      }
    }
    // A character claimed by a script row takes no part in the CJK, math, emoji and general checks
    // below.
    if (row_hit) continue;
    if (is_cjk_code_point(c)) {
      if (coverage.by_primary_faces(c)) continue;
      // For a new locale, even a handled character is asked about again, since another locale may
      // call for other fonts. A repeat, or a 65th distinct character, falls through to the next
      // branch and joins per_char_cjk unless already handled or listed there.
      if (!locale_known && !contains(needs.locale_cjk, c) && needs.locale_cjk.size() < 64) {
        needs.locale_cjk.push_back(c);
      } else if (!f.handled_code_points.contains(c) && !contains(needs.per_char_cjk, c)) {
        needs.per_char_cjk.push_back(c);
      }
      continue;
    }
    // Sets a flag without leaving the iteration, so a math character can also end up in missing.
    if (!f.math_families && is_math_code_point(c)) needs.math = true;
    char32_t single[1] = {c};
    // U+FE0F in handled_code_points doubles as the mark that the emoji font was requested, which
    // keeps it to one attempt even if emoji_family stays unset.
    if ((c == 0xFE0F || textlayout::is_emoji_presentation(single)) && !f.emoji_family &&
        !f.handled_code_points.contains(0xFE0F)) {
      needs.emoji = true;
    }
    if (!never_sent_to_fallback(c) && !f.handled_code_points.contains(c) &&
        !contains(needs.missing, c) && !coverage.by_primary_faces(c)) {
      needs.missing.push_back(c);
    }
  }
  if (!needs.any()) return;
  trace_mark("text.fallback.begin");
  for (size_t r : needs.rows) {
    load_script_fallback(fonts, rows[r], locale);
    if ((rows[r].script == "Hebr" || rows[r].script == "Arab") && !f.rtl_mono_families) {
      std::vector<std::string> courier = {"Courier New"};
      register_font_files(fonts, system_family_font_files(courier));
      f.rtl_mono_families = known_family_names(fonts.collection, courier);
    }
  }
  // These go through the member functions, not the scan's coverage object, whose cached faces date
  // from before the rows were loaded.
  for (auto [r, c] : needs.row_chars) {
    if (!covered_by_script_fallback(rows[r], c) && !covered_by_primary_faces(c) &&
        !contains(needs.missing, c))
      needs.missing.push_back(c);
  }
  if (needs.math) {
    std::vector<std::string> math = {"Cambria Math"};
    register_font_files(fonts, system_family_font_files(math));
    f.math_families = known_family_names(fonts.collection, math);
  }
  if (!needs.locale_cjk.empty() || !needs.per_char_cjk.empty()) {
    std::u32string code_points(needs.locale_cjk.begin(), needs.locale_cjk.end());
    code_points.append(needs.per_char_cjk.begin(), needs.per_char_cjk.end());
    // Marked before the search and whatever it returns, so a character no font covers does not
    // start a new search with each text in the same locale.
    for (char32_t c : code_points)
      f.handled_code_points.insert(c);
    FontFileList found = textlayout::system_fallback_font_files({code_points, locale, true});
    if (!locale_known) f.fallback_locales.push_back(locale);
    add_fallback_candidates(fonts, found, primary_family_, secondary_family_,
                            fallback_candidate_ids_);
  }
  if (needs.emoji) {
    f.handled_code_points.insert(0xFE0F);
    std::vector<std::string> emoji = {"Segoe UI Emoji"};
    add_fallback_families(system_family_font_files(emoji));
  }
  if (!needs.missing.empty()) {
    for (char32_t c : needs.missing) {
      char32_t single[1] = {c};
      // The symbol families are loaded once per context, at the first missing symbol that is not
      // shown as emoji by default.
      if (f.symbols_loaded || !is_symbol_code_point(c) || textlayout::is_emoji_presentation(single))
        continue;
      f.symbols_loaded = true;
      static constexpr std::string_view kSymbols[] = {"Segoe UI", "Arial", "Times New Roman",
                                                      "Segoe UI Symbol"};
      std::vector<std::string> symbols = names_of(kSymbols);
      add_fallback_families(system_family_font_files(symbols));
      std::vector<std::string> ranked = known_family_names(fonts.collection, symbols);
      // Moves the symbol families to the front in ranked order. Others all get rank ranked.size()
      // and keep their order, as the sort is stable. With ranked {Segoe UI, Arial}, the list {X,
      // Arial, Segoe UI} has ranks 2, 1, 0 and becomes {Segoe UI, Arial, X}.
      std::stable_sort(f.fallback_families.begin(), f.fallback_families.end(),
                       [&](std::string_view a, std::string_view b) {
                         auto rank = [&](std::string_view n) {
                           auto it = std::find(ranked.begin(), ranked.end(), n);
                           return it == ranked.end() ? ranked.size()
                                                     : static_cast<size_t>(it - ranked.begin());
                         };
                         return rank(a) < rank(b);
                       });
      publish_fallback_families();
    }
    for (char32_t c : needs.missing)
      f.handled_code_points.insert(c);
    // Holds every missing character, including symbols the families loaded above may already
    // cover.
    std::u32string code_points(needs.missing.begin(), needs.missing.end());
    add_fallback_families(textlayout::system_fallback_font_files({code_points, locale, true}));
  }
  trace_mark("text.fallback.loaded");
}

std::vector<std::string> TextContext::configured_stack(std::string_view list) {
  return known_family_names(fonts.collection, expand_family_list(list));
}

// The key a cached stack is checked against: when any of these values differs, the stack is made
// again. Loaded fonts show up through the face count.
TextContext::StackSource TextContext::stack_source(FamilyKind kind, std::string_view family) const {
  const auto size_of = [](const std::optional<std::vector<std::string>>& names) {
    // Keeps "not loaded" apart from "loaded but empty": no list gives 0, an empty list 1, two
    // names 3.
    return names ? names->size() + 1 : 0;
  };
  return {kind,
          std::string(family),
          primary_family_,
          secondary_family_,
          fonts.collection.faces().size(),
          size_of(fallback_.math_families),
          size_of(fallback_.rtl_mono_families),
          monospace_chain_.has_value()};
}

textlayout::FamilyStack TextContext::monospace_stack() {
  // Must come before the key is built, because the key records whether the chain exists.
  ensure_monospace_chain();
  if (!monospace_stack_ || monospace_stack_->source != stack_source(FamilyKind::Secondary, {}))
    monospace_stack_ = MadeStack{stack_source(FamilyKind::Secondary, {}), make_monospace_stack()};
  return monospace_stack_->stack;
}

textlayout::FamilyStack TextContext::base_stack(const TextStyle& style) {
  if (monospace_wanted_ || style.family_kind == FamilyKind::Monospace) ensure_monospace_chain();
  // The family name enters the key only for named styles; for other kinds a leftover name would
  // cause needless remaking.
  const std::string_view named =
      style.family_kind == FamilyKind::Named ? std::string_view(style.family) : std::string_view();
  // Only the last stack is kept, so switching between styles of different families remakes it each
  // time.
  if (base_stack_ && base_stack_->source == stack_source(style.family_kind, named))
    return base_stack_->stack;
  textlayout::FamilyStack made = make_base_stack(style);
  // Making it may load fonts (a named family's, the monospace chain): the
  // stack holds for the state after.
  base_stack_ = MadeStack{stack_source(style.family_kind, named), made};
  return made;
}

textlayout::FamilyStack TextContext::make_monospace_stack() {
  std::vector<std::string> stack = configured_stack(secondary_family_);
  if (fallback_.rtl_mono_families)
    stack.insert(stack.end(), fallback_.rtl_mono_families->begin(),
                 fallback_.rtl_mono_families->end());
  if (fallback_.math_families)
    stack.insert(stack.end(), fallback_.math_families->begin(), fallback_.math_families->end());
  // The stack is shared and const, so a holder keeps its list intact when the cache moves on to a
  // new one.
  return std::make_shared<const std::vector<std::string>>(std::move(stack));
}

textlayout::FamilyStack TextContext::make_base_stack(const TextStyle& style) {
  if (style.family_kind == FamilyKind::Secondary) return monospace_stack();
  std::vector<std::string> stack;
  if (style.family_kind == FamilyKind::Monospace) {
    // Needs ensure_monospace_chain to have run, which base_stack does for this kind before calling
    // here.
    stack = *monospace_chain_;
    textlayout::FamilyStack mono = monospace_stack();
    stack.insert(stack.end(), mono->begin(), mono->end());
    return std::make_shared<const std::vector<std::string>>(std::move(stack));
  }
  if (style.family_kind == FamilyKind::Named) {
    // Loading comes first, since known_family_names looks the names up in the collection.
    load_named_families(fonts, style.family);
    std::vector<std::string> named;
    for (const FamilyEntry& entry : parse_family_list(style.family)) {
      // Generic entries are dropped; the primary families appended below serve in their place.
      if (!entry.generic) named.push_back(entry.name);
    }
    stack = known_family_names(fonts.collection, named);
  }
  std::vector<std::string> primary = configured_stack(primary_family_);
  stack.insert(stack.end(), primary.begin(), primary.end());
  if (fallback_.math_families)
    stack.insert(stack.end(), fallback_.math_families->begin(), fallback_.math_families->end());
  return std::make_shared<const std::vector<std::string>>(std::move(stack));
}

}  // namespace tarn
