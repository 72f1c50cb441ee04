/*
 * Renders an icon's markup into a coverage mask without building a document tree. The text is cut
 * at each '>' and the pieces go to a Walker, whose stack holds the matrix and visibility that open
 * elements pass to their children. Shapes are drawn as soon as their start tag is met. A group
 * with opacity below 1 can collect its shapes in a layer, which its end tag blends into the target
 * beneath. Animated markup is first offered to the animation rasteriser.
 */
#include "tarn-text/icon/render.h"

#include <cmath>
#include <memory>
#include <string_view>

#include "base/ascii.h"
#include "tarn-text/icon/anim/frame.h"
#include "tarn-text/icon/attrs.h"
#include "tarn-text/icon/draw.h"

namespace tarn::icon {
namespace {

constexpr size_t kMaxText = 262144;
constexpr int kMaxElements = 1024;
constexpr size_t kMaxOpen = 64;
constexpr size_t kMaxLayers = 8;

constexpr std::string_view kHiddenNames[] = {
    "defs",   "mask",   "desc",    "title",    "style",          "symbol",
    "marker", "filter", "pattern", "clipPath", "linearGradient", "radialGradient"};

// Shapes of a translucent group gather here first, so its opacity is applied once to the group as
// a whole and not to each shape.
struct OpacityLayer {
  std::vector<uint8_t> coverage;
  float opacity;
};

bool is_shape(std::string_view name) {
  return name == "path" || name == "rect" || name == "circle" || name == "ellipse" ||
         name == "line" || name == "polyline" || name == "polygon";
}

struct Walker {
  uint32_t size;
  float offset_x, offset_y;
  Matrix root;
  std::vector<uint8_t>& out;
  std::vector<uint8_t> scratch;
  std::vector<GroupFrame> stack;
  std::vector<OpacityLayer> layers;

  std::vector<uint8_t>& target() { return layers.empty() ? out : layers.back().coverage; }

  void pop_layer() {
    // The layer leaves the list before target() is called, which then names the layer beneath or
    // the final mask.
    OpacityLayer top = std::move(layers.back());
    layers.pop_back();
    composite_coverage(top.coverage, top.opacity, target());
  }

  void draw(std::string_view tag, std::string_view name, const Matrix& m) {
    const std::optional<DrawShape> shape = shape_geometry(tag, name);
    if (!shape) return;
    const auto stroke_value = inherited_attribute(tag, stack, "stroke");
    const bool stroked = stroke_value && *stroke_value != "none";
    const auto fill_value = inherited_attribute(tag, stack, "fill");
    // Without a fill value a shape is filled only when it has no stroke, so a stroked outline
    // stays hollow.
    const bool filled = fill_value ? *fill_value != "none" : !stroked;
    const float own = read_opacity(tag_attribute(tag, "opacity"));
    if (filled) {
      const bool even_odd = inherited_attribute(tag, stack, "fill-rule") == "evenodd";
      const float opacity = own * read_opacity(inherited_attribute(tag, stack, "fill-opacity"));
      draw_shape(*shape, m, offset_x, offset_y, size, nullptr, even_odd, opacity, scratch,
                 target());
    }
    if (stroked) {
      const StrokeStyle style = stroke_style_of(tag, stack);
      const float opacity = own * read_opacity(inherited_attribute(tag, stack, "stroke-opacity"));
      draw_shape(*shape, m, offset_x, offset_y, size, &style, false, opacity, scratch, target());
    }
  }

  // Returns false when the walk must stop.
  bool start_tag(std::string_view tag, int& elements) {
    if (++elements > kMaxElements || stack.size() >= kMaxOpen) return false;
    size_t p = 0;
    while (p < tag.size() && tag[p] == '<')
      ++p;
    size_t e = p;
    while (e < tag.size() && !base::is_space(tag[e]))
      ++e;
    std::string_view name = tag.substr(p, e - p);
    while (!name.empty() && name.back() == '/')
      name.remove_suffix(1);
    const bool self_closing = tag.back() == '/';

    const GroupFrame* parent = stack.empty() ? nullptr : &stack.back();
    const Matrix parent_matrix = parent ? parent->matrix : root;
    const auto transform = tag_attribute(tag, "transform");
    const Matrix m = transform ? parent_matrix * transform_list_matrix(*transform) : parent_matrix;
    // Children inherit invisibility, and a matrix that is not finite or too large hides the whole
    // subtree.
    bool visible = (parent ? parent->visible : true) && m.within(4096, 65536) &&
                   tag_attribute(tag, "display") != "none";
    for (std::string_view hidden : kHiddenNames)
      visible &= name != hidden;

    if (name == "g" || name == "a" || name == "svg") {
      // It has no children and no end tag, so a frame pushed here would be popped by some other
      // element's end tag.
      if (self_closing) return true;
      bool has_layer = false;
      if (auto text = tag_attribute(tag, "opacity")) {
        const std::optional<float> o = parse_opacity(*text);
        if (o && visible && *o < 1 && layers.size() < kMaxLayers) {
          layers.push_back({std::vector<uint8_t>(static_cast<size_t>(size) * size, 0), *o});
          has_layer = true;
        }
      }
      stack.push_back({tag, m, visible, has_layer});
      return true;
    }
    // The frame pairs with the end tag to come; its visible is false so that nothing nested in a
    // shape or unknown element is drawn. The element itself still draws by its own flag.
    if (!self_closing) stack.push_back({std::nullopt, m, false, false});
    if (visible && is_shape(name)) draw(tag, name, m);
    return true;
  }

  void end_tag() {
    if (stack.empty()) return;
    // An end tag closes the innermost open element whatever its name; a stray one is ignored.
    // Layers nest with frames, so the last layer is this frame's.
    const bool had_layer = stack.back().has_layer;
    stack.pop_back();
    if (had_layer && !layers.empty()) pop_layer();
  }
};

}  // namespace

std::vector<uint8_t> render_icon_mask(const IconSource& icon, uint32_t size, float pixel_scale,
                                      float offset_x, float offset_y) {
  std::vector<uint8_t> out(static_cast<size_t>(size) * size, 0);
  if (size == 0) return out;
  const float view = icon.view_size;
  if (icon.svg.size() > kMaxText || !(view > 0) || !std::isfinite(view) || view > 4096) return out;
  if (icon.svg.find("<animate") != std::string_view::npos ||
      icon.svg.find("<set") != std::string_view::npos) {
    AnimatedRaster animated = rasterize_animated_icon(icon, size, pixel_scale, offset_x, offset_y);
    if (auto* mask = std::get_if<std::vector<uint8_t>>(&animated)) return std::move(*mask);
    // Invalid animation gives a blank mask; any remaining outcome falls through and draws the
    // markup as a still icon.
    if (std::holds_alternative<AnimInvalid>(animated)) return out;
  }
  const float k = pixel_scale / view;
  Walker w{size,     offset_x,
           offset_y, Matrix{k, 0, 0, k, 0, 0},
           out,      std::vector<uint8_t>(static_cast<size_t>(size) * size, 0),
           {},       {}};
  int elements = 0;
  std::string_view text = icon.svg;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t gt = text.find('>', pos);
    // The '>' is cut off but a '/' before it stays, which is how start_tag sees a self-closing
    // tag. A last tag without '>' is still read.
    std::string_view piece = text.substr(pos, gt == std::string_view::npos ? text.npos : gt - pos);
    pos = gt == std::string_view::npos ? text.size() : gt + 1;
    const size_t lt = piece.find('<');
    if (lt == std::string_view::npos) continue;
    piece = trim_unicode(piece.substr(lt));
    if (piece.empty()) continue;
    if (piece.starts_with("<!") || piece.starts_with("<?")) continue;
    if (piece.starts_with("</")) {
      w.end_tag();
      continue;
    }
    if (!w.start_tag(piece, elements)) break;
  }
  // Groups left open by the markup or by an early stop still reach the mask.
  while (!w.layers.empty())
    w.pop_layer();
  return out;
}

std::vector<uint32_t> present_values(std::span<const std::optional<uint32_t>> values,
                                     size_t cursor) {
  std::vector<uint32_t> present;
  // For 7, none, 9 a cursor of 1 gives just 9; a cursor past the end gives nothing.
  for (size_t i = cursor; i < values.size(); ++i) {
    if (values[i]) present.push_back(*values[i]);
  }
  return present;
}

}  // namespace tarn::icon
