#include "tarn/render/frame_tables.h"

#include <cmath>
#include <limits>

#include "base/fatal.h"

namespace tarn {
namespace {

// params words name pages as whole numbers; negative values and NaN name 0.
std::uint64_t page_word(float word) {
  if (!(word > 0.0f)) return 0;
  if (word >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(word);
}

struct Binding {
  BatchTexture texture = BatchTexture::Image;
  std::uint64_t index = 0;
  bool operator==(const Binding&) const = default;
};

// The binding a record asks for, given the one in force.
Binding binding_for(const Instance& instance, std::uint8_t kind_class, Binding current) {
  if (kind_class == static_cast<std::uint8_t>(InstanceKind::Glyph)) {
    const std::uint64_t page = page_word(instance.params.z);
    if (page > 0) return {BatchTexture::GlyphPage, page - 1};
    return current.texture == BatchTexture::GlyphPage ? Binding{} : current;
  }
  if (kind_class == static_cast<std::uint8_t>(InstanceKind::Image))
    return {BatchTexture::Image, page_word(instance.params.x)};
  return current;
}

}  // namespace

void rebuild_frame_tables(FrameTables& tables, std::span<const Instance> instances) {
  tables.kind_classes.clear();
  append_kind_classes(tables.kind_classes, instances);
  tables.batches.clear();
  tables.effects.clear();
  tables.has_layer_composites = false;
  Binding current;
  std::uint32_t start = 0;
  const auto count = static_cast<std::uint32_t>(instances.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t kind = tables.kind_classes[i];
    const Binding wanted = binding_for(instances[i], kind, current);
    if (wanted != current) {
      if (i > start) tables.batches.push_back({start, i, current.texture, current.index});
      current = wanted;
      start = i;
    }
    if (kind == static_cast<std::uint8_t>(InstanceKind::Effect) ||
        kind == static_cast<std::uint8_t>(InstanceKind::BackdropBlur))
      tables.effects.push_back({i, instances[i]});
    if (kind == static_cast<std::uint8_t>(InstanceKind::Layer)) tables.has_layer_composites = true;
  }
  if (start < count) tables.batches.push_back({start, count, current.texture, current.index});
  tables.valid = true;
}

void refresh_effect_records(FrameTables& tables, std::span<const Instance> instances) {
  for (EffectRecord& record : tables.effects) {
    if (record.index >= instances.size()) base::fatal("an effect record past the frame's records");
    record.instance = instances[record.index];
  }
}

}  // namespace tarn
