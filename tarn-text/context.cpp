/*
 * Builds the text state and keeps its fonts, render mode and caches in step with the thread's font
 * configuration and the renderer. Style lookups turn a family spec into names the collection
 * knows, query a face and remember what was read from it. A change of families loads the new
 * fonts, makes sure Latin text has a face and then empties the caches that depend on fonts. Frame
 * upkeep settles the render mode before it trims the atlas and the glyph caches. Families found by
 * fallback are kept in one ordered list, which is handed to the collection whole after additions.
 */
#include "tarn-text/context.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/layout/retention.h"

#include <hb.h>

#include <algorithm>
#include <bit>

#include "tarn-text/fonts/family_list.h"
#include "tarn-text/fonts/font_tables.h"
#include "tarn-text/fonts/language.h"
#include "tarn-text/segmenter/icu.h"
#include "tarn-text/subpixel_status.h"

namespace tarn {

extern const unsigned char kInterRegular[];
extern const std::size_t kInterRegularSize;
extern const unsigned char kInterMedium[];
extern const std::size_t kInterMediumSize;
extern const unsigned char kInterSemiBold[];
extern const std::size_t kInterSemiBoldSize;

// The spans point at arrays that last as long as the program, which suits the from_static
// registration in `create`.
std::span<const std::span<const uint8_t>> embedded_fonts() {
  static const std::span<const uint8_t> fonts[] = {{kInterRegular, kInterRegularSize},
                                                   {kInterMedium, kInterMediumSize},
                                                   {kInterSemiBold, kInterSemiBoldSize}};
  return fonts;
}

namespace {

// Only ASCII letters are lowered, which is enough to find "emoji" in any case and anywhere in the
// name.
bool contains_emoji(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("emoji") != std::string::npos;
}

// Keying on the bits makes weights match exactly and gives the ordered maps a strict order for any
// float; 400 becomes 0x43C80000.
FontStyleKey style_key(const FontFamilySpec& spec, float weight, bool italic) {
  return FontStyleKey{spec, std::bit_cast<uint32_t>(weight), italic};
}

// The renderer has reported per-channel blending ready for its target.
bool per_channel_possible() {
  return gpu_subpixel_status().load() == SubpixelStatus::Allowed;
}

// Bit 31 stands for every page from 31 up.
constexpr uint32_t kProtectEveryPage = 0xFFFFFFFF;

// A time already past gives a delay of zero rather than a negative one, and no time gives no
// delay.
std::optional<std::chrono::nanoseconds> delay_until(
    std::optional<std::chrono::steady_clock::time_point> at) {
  if (!at) return std::nullopt;
  return std::max(std::chrono::nanoseconds{0}, *at - std::chrono::steady_clock::now());
}

}  // namespace

// The constructor is private, so std::make_unique cannot be used. `icon_atlas` points into the
// object itself, so a context has to stay at its heap address.
std::unique_ptr<TextContext> TextContext::empty() {
  std::unique_ptr<TextContext> cx(new TextContext());
  cx->masks_ = std::make_unique<AtlasMaskCache>();
  cx->icon_atlas = &cx->atlas;
  return cx;
}

// Paint colours, offsets and `outline_glyphs` have to be set on the context before this is called
// for an emission. The mode passed on is the effective one, not the requested one.
GlyphDrawCx TextContext::glyph_draw() {
  return GlyphDrawCx{.atlas = atlas,
                     .caches = glyph_caches_,
                     .inline_images = inline_images,
                     .collection = fonts.collection,
                     .raster_config = raster_config_,
                     .render_mode = effective_render_mode_,
                     .darkening_levels = paint_colors.darkening_levels,
                     .color_runs = paint_colors.runs,
                     .offset_x = glyph_offset_x,
                     .offset_y = glyph_offset_y,
                     .outline_glyphs = outline_glyphs};
}

void TextContext::prepare_layout_glyphs(const TextLayout& layout, float origin_x, float origin_y,
                                        float scale, bool want_offsets, const GlyphBand& band,
                                        std::vector<GlyphQuad>& quads) {
  // Without a mask cache `quads` is left as it was.
  if (!masks_) return;
  GlyphDrawCx cx = glyph_draw();
  glyph_cache_.prepare_layout(cx, *masks_, layout, origin_x, origin_y, scale, want_offsets, band,
                              quads);
}

std::unique_ptr<TextContext> TextContext::create(
    std::span<const std::span<const uint8_t>> font_files, std::string_view primary,
    std::string_view secondary) {
  spawn_icu_warmup_thread();
  std::unique_ptr<TextContext> cx = empty();
  std::span<const std::span<const uint8_t>> files =
      font_files.empty() ? embedded_fonts() : font_files;
  std::vector<uint64_t> app_ids;
  for (std::span<const uint8_t> file : files) {
    auto data = textlayout::FontData::from_static(file);
    cx->primary_faces_.push_back(data);
    std::vector<uint64_t> ids = cx->fonts.collection.register_data(data);
    // Ids are sorted within a file while the files keep their order: files giving {9, 4} and {2}
    // yield 4, 9, 2.
    std::sort(ids.begin(), ids.end());
    app_ids.insert(app_ids.end(), ids.begin(), ids.end());
  }
  // The candidates are picked from the files' own families, before the families named in the two
  // lists are loaded.
  cx->fallback_candidate_ids_ =
      fallback_candidates(cx->fonts.collection, app_ids, primary, secondary);
  if (!cx->fallback_candidate_ids_.empty())
    apply_cjk_fallbacks(cx->fonts.collection, cx->fallback_candidate_ids_);
  cx->primary_family_ = primary;
  cx->secondary_family_ = secondary;
  // This only notes the wish; the chain itself is looked up when `family_names_for` first needs
  // it.
  cx->monospace_wanted_ = names_ui_monospace(primary) || names_ui_monospace(secondary);
  load_named_families(cx->fonts, primary);
  load_named_families(cx->fonts, secondary);
  // Recording the current generation keeps `follow_font_config` from treating the configuration in
  // force now as a change.
  cx->followed_config_generation_ = thread_font_config().generation;
  return cx;
}

std::pair<std::unique_ptr<TextContext>, uint64_t> make_text_context(
    const std::pair<std::string, std::string>& defaults,
    std::span<const std::span<const uint8_t>> font_files) {
  // Configured families replace the defaults as a pair; the two are not mixed.
  const FontConfig& config = thread_font_config();
  const std::pair<std::string, std::string>& families =
      config.families ? *config.families : defaults;
  uint64_t followed = config.generation;
  return {TextContext::create(font_files, families.first, families.second), followed};
}

// SystemPerChannel always ends as SystemGrey, and PerChannel becomes Outline until the renderer
// allows per-channel blending. The request is kept apart from the result, so that upkeep can
// decide again later.
TextRenderMode TextContext::set_text_render_mode(TextRenderMode mode) {
  requested_render_mode_ = mode;
  TextRenderMode effective = mode;
  if (mode == TextRenderMode::SystemPerChannel) {
    // The system rasteriser is never available here: the own rasteriser
    // takes over, as when creating it fails.
    if (per_channel_possible() && direct_write_ == DirectWriteSlot::NotTried)
      direct_write_ = DirectWriteSlot::Unavailable;
    effective = TextRenderMode::SystemGrey;
  } else if (mode == TextRenderMode::PerChannel) {
    effective = per_channel_possible() ? TextRenderMode::PerChannel : TextRenderMode::Outline;
  }
  effective_render_mode_ = effective;
  // One flag records the wish and the other the outcome: PerChannel requested while not allowed
  // sets `subpixel_asked` but not `subpixel_masks`.
  atlas.subpixel_asked = mode == TextRenderMode::PerChannel;
  atlas.subpixel_masks = effective == TextRenderMode::PerChannel;
  raster_config_ = GlyphRasterConfig{
      effective == TextRenderMode::Grey || effective == TextRenderMode::OutlineHinted, true, true};
  per_channel_in_effect_ = effective == TextRenderMode::PerChannel;
  automatic_request_ = is_automatic(mode);
  return effective;
}

std::optional<std::chrono::nanoseconds> TextContext::frame_upkeep(bool keep_pages) {
  // Both branches are uint32_t, which selects the other overload instead of calling this one
  // again. A plain int argument would be ambiguous between the two.
  return frame_upkeep(keep_pages ? kProtectEveryPage : 0u);
}

std::optional<std::chrono::nanoseconds> TextContext::frame_upkeep(uint32_t protect) {
  // Settling comes first because a change of mode sets atlas flags and the raster configuration,
  // which the steps after it should find up to date.
  settle_automatic_render_mode();
  atlas.frame_upkeep(protect);
  // Icons that had slots in a recycled page must let go of them, or they would go on pointing at
  // space given to other content.
  for (const uint16_t page : atlas.take_recycled_pages()) {
    release_atlas_page_entries(icons.slots, page);
  }
  // The delay is worked out here but returned last, so the remaining upkeep runs whether or not
  // another frame is wanted.
  const std::optional<std::chrono::nanoseconds> wake =
      delay_until(pump_mask_cache(glyph_caches_, true));
  glyph_cache_.frame_upkeep();
  color_glyph_upkeep(glyph_caches_.color_glyphs, inline_images);
  icon_upkeep(icons);
  return wake;
}

// An automatic request follows what the surface and renderer allow now.
void TextContext::settle_automatic_render_mode() {
  if (!is_automatic(requested_render_mode_)) return;
  // This repeats the choice made in `set_text_render_mode`, and the two have to change together:
  // if they differed, the mode would be set anew on every frame.
  const TextRenderMode would = requested_render_mode_ == TextRenderMode::SystemPerChannel
                                   ? TextRenderMode::SystemGrey
                               : per_channel_possible() ? TextRenderMode::PerChannel
                                                        : TextRenderMode::Outline;
  if (would != effective_render_mode_) set_text_render_mode(requested_render_mode_);
}

void TextContext::ensure_monospace_chain() {
  // The chain is looked up on first need and then kept, also when `set_families` changes the
  // lists.
  if (!monospace_chain_) monospace_chain_ = monospace_families(fonts);
}

// Parses a family list, replacing ui-monospace by the monospace chain;
// a list of generic families alone gets the primary list behind it.
std::vector<std::string> TextContext::expand_family_list(std::string_view list) {
  // The chain takes the place of ui-monospace within the order: "Inter, ui-monospace" gives Inter
  // and then the chain. Other generic names are dropped, so a list of those alone gives an empty
  // result.
  std::vector<std::string> names;
  bool ui_monospace = false;
  for (const FamilyEntry& entry : parse_family_list(list)) {
    if (entry.generic && entry.name == "ui-monospace") {
      ui_monospace = true;
      if (monospace_chain_)
        names.insert(names.end(), monospace_chain_->begin(), monospace_chain_->end());
    } else if (!entry.generic) {
      names.push_back(entry.name);
    }
  }
  // Reached when ui-monospace was named but the chain is missing or empty and no other family was
  // listed. The primary list is parsed directly rather than expanded, so a primary list that
  // itself names ui-monospace cannot recurse.
  if (ui_monospace && names.empty()) {
    for (const FamilyEntry& entry : parse_family_list(primary_family_)) {
      if (!entry.generic) names.push_back(entry.name);
    }
  }
  return names;
}

std::vector<std::string> TextContext::family_names_for(const FontFamilySpec& spec) {
  // The chain has to exist before the switch: the Monospace case dereferences it, and
  // `expand_family_list` only reads it.
  if (spec.tag == FontFamilySpecTag::Monospace || monospace_wanted_) ensure_monospace_chain();
  std::vector<std::string> names;
  switch (spec.tag) {
    case FontFamilySpecTag::Primary:
      names = expand_family_list(primary_family_);
      break;
    case FontFamilySpecTag::Second:
      names = expand_family_list(secondary_family_);
      break;
    case FontFamilySpecTag::Named: {
      // The families are loaded before the final filter, which would otherwise drop those the
      // collection does not know yet. The primary families follow as a fallback.
      load_named_families(fonts, spec.named);
      for (const FamilyEntry& entry : parse_family_list(spec.named)) {
        if (!entry.generic) names.push_back(entry.name);
      }
      std::vector<std::string> primary = expand_family_list(primary_family_);
      names.insert(names.end(), primary.begin(), primary.end());
      break;
    }
    case FontFamilySpecTag::Monospace: {
      names = *monospace_chain_;
      std::vector<std::string> second = expand_family_list(secondary_family_);
      names.insert(names.end(), second.begin(), second.end());
      break;
    }
  }
  // Names the collection does not know are dropped here, so the result can be empty.
  return known_family_names(fonts.collection, names);
}

std::optional<textlayout::ResolvedFont> TextContext::query_font(const FontFamilySpec& spec,
                                                                float weight, bool italic) {
  std::vector<std::string> names = family_names_for(spec);
  textlayout::FaceAttributes wanted;
  wanted.weight = weight;
  wanted.style = italic ? textlayout::FontStyle::Italic : textlayout::FontStyle::Normal;
  return fonts.collection.query(names, wanted);
}

std::shared_ptr<const TrakCurve> TextContext::font_tracking(const FontFamilySpec& spec,
                                                            float weight, bool italic) {
  // A style without a font or curve is remembered too, as a null pointer, so the query is not
  // repeated until `clear_layout_caches`. Callers have to expect null.
  FontStyleKey key = style_key(spec, weight, italic);
  if (auto it = tracking_by_style_.find(key); it != tracking_by_style_.end()) return it->second;
  std::shared_ptr<const TrakCurve> curve;
  if (std::optional<textlayout::ResolvedFont> font = query_font(spec, weight, italic)) {
    curve = trak_cache_.trak_curve(*font->data, font->index);
  }
  tracking_by_style_.emplace(std::move(key), curve);
  return curve;
}

std::optional<std::pair<float, float>> TextContext::primary_font_em_metrics(
    const FontFamilySpec& spec, float weight, bool italic) {
  std::optional<textlayout::ResolvedFont> font = query_font(spec, weight, italic);
  if (!font) return std::nullopt;
  const textlayout::Face& face = fonts.collection.face(font->face);
  hb_font_extents_t extents{};
  hb_font_get_h_extents(face.font, &extents);
  // Zero units per em are taken as 1 to avoid dividing by zero. HarfBuzz gives the descender as
  // negative below the baseline, so it is negated: 1900 and -500 at 2000 units give 0.95 and 0.25.
  float units = face.units_per_em == 0 ? 1.0f : static_cast<float>(face.units_per_em);
  return std::pair<float, float>(extents.ascender / units, -extents.descender / units);
}

std::shared_ptr<const std::vector<VariationSetting>> TextContext::variation_settings(
    const FontFamilySpec& spec, float weight, bool italic) {
  // Unlike `font_tracking`, this does not return null: a missing font, face or axis result gives a
  // shared empty list, which is cached as well.
  FontStyleKey key = style_key(spec, weight, italic);
  if (auto it = variations_by_style_.find(key); it != variations_by_style_.end()) return it->second;
  std::vector<VariationSetting> settings;
  if (std::optional<textlayout::ResolvedFont> font = query_font(spec, weight, italic)) {
    std::span<const uint8_t> bytes = font->data->bytes();
    if (std::optional<uint32_t> offset = face_offset(bytes, font->index)) {
      settings =
          resolve_hidden_axes(bytes, *offset, weight).value_or(std::vector<VariationSetting>{});
    }
  }
  auto shared = std::make_shared<const std::vector<VariationSetting>>(std::move(settings));
  variations_by_style_.emplace(std::move(key), shared);
  return shared;
}

bool TextContext::follow_font_config() {
  const FontConfig& config = thread_font_config();
  if (config.generation == followed_config_generation_) return false;
  // The generation is marked as seen even when no families are configured, so the same
  // configuration is not looked at again.
  followed_config_generation_ = config.generation;
  if (!config.families) return false;
  // The pair is copied because `set_families` writes the thread's configuration while still
  // reading its arguments, which would otherwise view the strings being replaced.
  std::pair<std::string, std::string> families = *config.families;
  return set_families(families.first, families.second);
}

bool TextContext::set_families(std::string_view primary, std::string_view secondary) {
  // Equal lists return early, so the caches survive and the configuration's generation is not
  // touched.
  if (primary == primary_family_ && secondary == secondary_family_) return false;
  // The configuration is written first and its generation read after, so that this context does
  // not later follow its own change.
  set_font_config(primary, secondary);
  followed_config_generation_ = thread_font_config().generation;
  load_named_families(fonts, primary);
  load_named_families(fonts, secondary);
  primary_family_ = primary;
  secondary_family_ = secondary;
  monospace_wanted_ = names_ui_monospace(primary) || names_ui_monospace(secondary);
  // This reads the member lists, so they have to be assigned before it. The caches go last, once
  // every font change is done.
  ensure_locale_fallback();
  clear_layout_caches();
  return true;
}

void TextContext::ensure_locale_fallback() {
  auto resolves = [&](std::string_view list) {
    // A list that names ui-monospace counts as resolved without asking the collection; otherwise
    // one known family is enough.
    if (names_ui_monospace(list)) return true;
    for (const FamilyEntry& entry : parse_family_list(list)) {
      if (!entry.generic &&
          !known_family_names(fonts.collection, std::span(&entry.name, 1)).empty())
        return true;
    }
    return false;
  };
  if (resolves(primary_family_) && resolves(secondary_family_)) return;
  // The letter A stands in for Latin text. Putting it in the handled set means the system is asked
  // once at most, even when that finds nothing.
  if (!fallback_.handled_code_points.insert(U'A').second) return;
  add_fallback_families(textlayout::system_fallback_font_files({U"A", std::nullopt, false}));
}

void TextContext::clear_layout_caches() {
  // The raised epoch lets holders of layouts outside these caches tell that theirs are out of
  // date.
  ++layout_epoch_;
  glyph_cache_.clear();
  layout_cache_.clear();
  text_keys_.clear();
  // Emptying `text_keys_` counts as keys leaving it, so marks noted in layout entries against the
  // older count no longer match. With no mappings left, none can be foreign.
  ++text_key_drops_;
  foreign_mappings_ = false;
  recent_layouts_.clear();
  invalidated_text_keys_.clear();
  shaped_texts_.clear();
  truncation_cache_.clear();
  clear_paragraph_caches(paragraphs);
  tracking_by_style_.clear();
  variations_by_style_.clear();
  trak_cache_.clear();
}

void TextContext::add_fallback_families(const FontFileList& found) {
  // The list keeps other families ahead of the emoji ones: adding C to {A, B Emoji} gives {A, C, B
  // Emoji}. Names already listed are skipped, so registering a family again does not move it.
  std::vector<std::string_view>& list = fallback_.fallback_families;
  for (uint64_t id : register_font_files(fonts, found)) {
    const textlayout::Family* family = fonts.collection.family(id);
    if (family == nullptr) continue;
    std::string_view name = intern_family_name(family->name);
    if (std::find(list.begin(), list.end(), name) != list.end()) continue;
    if (contains_emoji(name)) {
      list.push_back(name);
      // The first emoji family found stays the one used for emoji; later ones only join the list.
      if (!fallback_.emoji_family) fallback_.emoji_family = name;
      continue;
    }
    auto first_emoji = std::find_if(list.begin(), list.end(),
                                    [](std::string_view n) { return contains_emoji(n); });
    list.insert(first_emoji, name);
  }
  publish_fallback_families();
}

// The families fallback added serve every text after its stack and its
// script's list, and the emoji family serves emoji first, so that what a
// text was set in does not depend on the texts shaped before it.
void TextContext::publish_fallback_families() {
  // Ids are looked up afresh from the names, in list order, and names the collection no longer
  // resolves are left out.
  std::vector<uint64_t> ids;
  for (std::string_view name : fallback_.fallback_families) {
    if (std::optional<uint64_t> id = fonts.collection.family_id(name)) ids.push_back(*id);
  }
  fonts.collection.set_fallbacks({textlayout::kCommonScript, ""}, std::move(ids));
  std::optional<uint64_t> emoji;
  if (fallback_.emoji_family) emoji = fonts.collection.family_id(*fallback_.emoji_family);
  // Without a known emoji family an empty list is set, which replaces whatever was set for emoji
  // before.
  fonts.collection.set_fallbacks({textlayout::kEmojiScript, ""},
                                 emoji ? std::vector<uint64_t>{*emoji} : std::vector<uint64_t>{});
}

}  // namespace tarn
