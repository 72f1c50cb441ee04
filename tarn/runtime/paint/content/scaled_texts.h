#pragma once

// Which texts draw their glyphs straight from their outlines: a function of
// the node's raster mode and the passes before, held in paint's own state,
// so that a frame painted twice draws each text the same way both times.

#include <cstdint>

#include "tarn/runtime/paint/records/scaled_texts.h"

namespace tarn {

// Once per frame pass, before the walk; the check pass that paints a frame
// again does not call it. Drops the texts whose pass after the scale
// stopped changing has been drawn.
void begin_scaled_texts_pass(ScaledTexts& texts);

// Whether node `node_id`'s text draws from its outlines this pass, noting
// it when its scale changes (`scaling`).
[[nodiscard]] bool draws_scaled_text(ScaledTexts& texts, std::uint64_t node_id, bool scaling);

// Whether the node's text may draw differently from its last pass though
// nothing of the node changed: it drew under a changing scale lately.
[[nodiscard]] bool scaled_text_settles(const ScaledTexts& texts, std::uint64_t node_id);

}  // namespace tarn
