#pragma once

#include <span>

#include "tarn/render/shaders/stage_text.h"

namespace tarn::shaders {

// The tests' own blob set, made by the build's shader rule (the
// tarn_render_test_shaders library): the vertex stage, the flat fragment,
// and the same fragment with one word of its SPIR-V damaged.
std::span<const StageText> test_stage_texts();

}  // namespace tarn::shaders
