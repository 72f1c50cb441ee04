#pragma once

#include <array>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-text/paint/decorations.h"

namespace tarn {

struct LinkPaint;
struct RevealPhase;

// The boxes behind and under a node's text runs (span backgrounds,
// underlines, link boxes) are the text stack's `DecorationRect`s: a ring
// flag with its colour and width, the rectangle, the fill, one corner
// radius and the byte the box belongs to.

// Adds the boxes and underlines of the hovered, pressed and focused links
// over one paragraph (`text` a single layout or one paragraph of a list,
// offsets in its display bytes). A box or underline landing on a record of
// the same shape recolours it instead, so a hovered link over a background
// span changes the span's colours.
void push_link_boxes(TextRef text, std::span<const LinkPaint> links, float device_scale,
                     std::array<float, 2> origin, std::vector<DecorationRect>& boxes);

// Rounded fill-only boxes first, then rounded rings, then square boxes, so
// underlines draw over backgrounds; equal kinds keep their order.
void sort_text_boxes(std::vector<DecorationRect>& boxes);

// How the collected boxes become records.
struct TextBoxPaint {
  float opacity = 1.0f;
  bool encode = false;
  std::array<float, 2> shift{};  // the sub-pixel shift of a moving node
  const RevealPhase* reveal = nullptr;
  double now = 0.0;
  Vec4 clip = kUnboundedClip;
  ClipFade fade;
};

// One kind-0 record per box. A ring's fill and ring fade in with the
// streamed text they belong to; fill-only boxes are drawn whole.
void push_text_boxes(std::vector<Instance>& out, std::span<const DecorationRect> boxes,
                     const TextBoxPaint& paint);

}  // namespace tarn
