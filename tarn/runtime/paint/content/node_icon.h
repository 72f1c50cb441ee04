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

}  // namespace tarn
