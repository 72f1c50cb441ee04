#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn/el/text_grid.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

struct ImageAtlas;
class TextContext;

// What painting keeps of one grid row between frames.
struct GridRowCaches {
  // The row's texts as shaped for `scale` and the grid width `width`
  // (device pixels): the head text, then one layout per run.
  bool shaped = false;
  float scale = 0.0f;
  float width = 0.0f;
  std::optional<TextLayout> head;
  std::vector<TextLayout> cells;
  // The records the row was last drawn as, under `key`, with the atlas area
  // they cover and the glyph draws they stand for.
  std::optional<std::uint64_t> key;
  std::vector<Instance> instances;
  std::vector<GlyphPageUse> pages;
  std::uint64_t draw_items = 0;
};

// Where and how one grid is drawn. `origin` is the top-left corner of the
// node's drawn rectangle and `content` that of its content rectangle, both
// in device pixels; columns and rows are measured from `content`.
struct TextGridPaint {
  TextContext& text;
  ImageAtlas* images = nullptr;  // none: inline pictures stay empty
  DisplayList& list;
  std::uint64_t node_id = 0;
  bool rtl = false;  // the node's direction, for texts that follow it
  float device_scale = 1.0f;
  std::array<float, 2> origin{};
  std::array<float, 2> content{};
  Vec4 clip = kUnboundedClip;
  ClipFade fade;
  float opacity = 1.0f;
  bool encode = false;  // the frame stores sRGB-encoded colours
  std::uint64_t& draw_items;
};

// Appends the records of the rows the clip shows, copying a row's records
// from the last frame it was drawn in when nothing they depend on changed.
void paint_text_grid(const TextGrid& grid, const TextGridPaint& paint);

}  // namespace tarn
