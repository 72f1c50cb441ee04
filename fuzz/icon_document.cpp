// Icon markup: the animated icon document parser with two frames of the
// result, and the static renderer that reads any icon text tag by tag.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tarn-text/icon/anim/doc.h"
#include "tarn-text/icon/anim/frame.h"
#include "tarn-text/icon/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn::icon;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  AnimParseOutcome parsed = parse_animated_icon(text, 16);
  if (const auto* doc = std::get_if<AnimatedIconDoc>(&parsed)) {
    std::vector<uint8_t> mask(24 * 24);
    AnimScratch scratch;
    render_animated_frame(*doc, 24, 23.5f, 0, 0, 0.0, 0.0, mask, scratch);
    render_animated_frame(*doc, 24, 24, 0.25f, 0, 1.7, 3.0, mask, scratch);
  }
  const IconSource icon{"fuzz", text, 16};
  render_icon_mask(icon, 20, 19.75f, 0, 0);
  return 0;
}
