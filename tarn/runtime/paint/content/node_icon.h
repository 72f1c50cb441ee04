#pragma once

namespace tarn {

struct PaintCx;
struct ContentPaintCx;
struct RetainedNode;

// The icon of a node's visual record, drawn in the content colour in place
// of the node's text: a tintable mask from the glyph atlas, the current
// frame of an animated one, or a coloured icon's picture from the image
// atlas. False when the node has no icon, so its text is drawn instead.
bool paint_node_icon(const PaintCx& px, const RetainedNode& node, const ContentPaintCx& cx);

// Whether the icon of a node that has one draws nothing where `cx` places
// it: there is no text context, or a still icon lies wholly outside the
// clip. Of `cx` it reads the box and the clip alone.
[[nodiscard]] bool icon_draws_nothing(const PaintCx& px, const RetainedNode& node,
                                      const ContentPaintCx& cx);

}  // namespace tarn
