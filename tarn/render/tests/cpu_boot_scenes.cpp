/*
 * Builds the scenes that the painter tests draw, and converts them to paint inputs and the painted
 * frames to images. Small helpers make one record with sensible defaults; each scene function then
 * adjusts fields and appends records in paint order, so later records blend over earlier ones.
 * Records refer to glyphs, outlines and images by position or index, so the atlas or image list of
 * the same scene has to hold what they name. Scenes are built anew at each call, which lets a test
 * change its copy freely.
 */
#include "tarn/render/tests/cpu_boot_scenes.h"

#include <cmath>

#include "tarn-text/outline/build.h"

namespace tarn::cpu_boot_test {

// Colours are premultiplied: rgb(1, 1, 1, 0.5) gives {0.5, 0.5, 0.5, 0.5}. Code that writes a Vec4
// directly has to do this itself.
Vec4 rgb(float r, float g, float b, float a) {
  return Vec4{r * a, g * a, b * a, a};
}

// The kind is stored as a float in params.y. A caller that replaces params as a whole must
// therefore repeat the kind there and set w again, as Vec4{2, 3, 3, 1} does for kind 3.
Instance record(float kind, Vec4 rect, Vec4 fill) {
  Instance r;
  r.rect = rect;
  r.fill = fill;
  // params.w is the opacity of most kinds, but marks fixed bounds on a
  // layer composite.
  r.params = Vec4{0, kind, 0, kind == 8.0f ? 0.0f : 1.0f};
  r.clip = kUnboundedClip;
  return r;
}

Scene named(std::string name, uint32_t width, uint32_t height) {
  Scene scene;
  scene.name = std::move(name);
  scene.width = width;
  scene.height = height;
  return scene;
}

// Takes a plain function pointer, so only lambdas without captures can be passed.
FrameModes modes_with(void (*set)(FrameModes&)) {
  FrameModes modes;
  set(modes);
  return modes;
}

CpuPaintInput Scene::input() const {
  CpuPaintInput in;
  // A scene with an atlas takes its glyph data from there through build_paint_input. Without one,
  // only the fields below are filled and the rest keep their defaults.
  if (atlas) {
    in = build_paint_input(instances, spans, *atlas, width, height, kClear);
  } else {
    in.instances = instances;
    in.images = spans;
    in.width = width;
    in.height = height;
    in.clear_color = kClear;
  }
  // Has to come last, since the atlas branch assigns the whole input and would overwrite modes set
  // earlier.
  in.modes = modes;
  return in;
}

// Describes the present images in order, so a record's image index is also its span index. Dirty
// marks start at zero, so a test sets them after this call. Call it again whenever images are
// added or their pixel storage changes.
void Scene::refresh_spans() {
  spans.clear();
  for (const auto& image : images)
    spans.push_back(ImageRowSpan{ImageStore{image->pixels, image->width, image->height}, 0, 0, 0});
}

RgbaImage Frame::rgba() const {
  RgbaImage image{.width = width, .height = height, .premultiplied = false, .pixels = {}};
  image.pixels.resize(pixels.size());
  // Swaps the first and third byte of each pixel and keeps green and alpha: {10, 20, 30, 255}
  // becomes {30, 20, 10, 255}.
  for (size_t i = 0; i < pixels.size(); i += 4) {
    image.pixels[i] = pixels[i + 2];
    image.pixels[i + 1] = pixels[i + 1];
    image.pixels[i + 2] = pixels[i];
    image.pixels[i + 3] = pixels[i + 3];
  }
  return image;
}

namespace {

Instance clipped(Instance r, Vec4 clip) {
  r.clip = clip;
  return r;
}

Scene boxes() {
  Scene s = named("boxes");
  auto& v = s.instances;
  v.push_back(record(0, {8, 8, 80, 48}, rgb(0.2f, 0.4f, 0.9f)));
  Instance rounded = record(0, {100, 8, 80, 48}, rgb(0.9f, 0.3f, 0.2f));
  // Four different values, one of them negative, so that mixing up corners or dropping a sign
  // changes the picture.
  rounded.radii = Vec4{12, 4, 20, -10};
  v.push_back(rounded);
  // The half-pixel position puts the left and top edges through pixel centres, so edge pixels are
  // partly covered instead of full or empty.
  Instance bordered = record(0, {8.5f, 64.5f, 56, 40}, rgb(1, 1, 1));
  bordered.params.x = 3;
  bordered.border = rgb(0.1f, 0.6f, 0.2f);
  bordered.radii = Vec4{8, 8, 8, 8};
  v.push_back(bordered);
  Instance sides = record(0, {72, 64, 52, 40}, rgb(0.95f, 0.9f, 0.5f));
  sides.params.x = 1;
  sides.uv = Vec4{1, 4, 2, 6};
  sides.border = rgb(0.3f, 0.2f, 0.5f);
  sides.radii = Vec4{6, 6, 6, 6};
  v.push_back(sides);
  Instance soft = record(0, {132, 66, 48, 36}, rgb(0.5f, 0.2f, 0.6f, 0.7f));
  soft.params.z = 3;
  soft.radii = Vec4{10, 10, 10, 10};
  v.push_back(soft);
  // Lies entirely inside the first box, so its rounded corners blend with blue and not with the
  // clear colour.
  Instance gradient = record(4, {24, 20, 40, 24}, rgb(1, 0.8f, 0.2f));
  gradient.uv = rgb(0.2f, 0.1f, 0.6f);
  gradient.radii = Vec4{5, 5, 5, 5};
  v.push_back(gradient);
  Instance dashed = record(10, {110, 14, 60, 36}, rgb(1, 1, 1));
  dashed.params.x = 2;
  dashed.border = rgb(0.1f, 0.1f, 0.1f);
  dashed.uv = Vec4{6, 4, 0, 0};
  dashed.radii = Vec4{8, 8, 8, 8};
  v.push_back(dashed);
  return s;
}

Scene shadows() {
  Scene s = named("shadows");
  auto& v = s.instances;
  Instance shadow = record(1, {16, 16, 70, 44}, rgb(0, 0, 0, 0.5f));
  shadow.params.z = 4;
  shadow.radii = Vec4{8, 8, 8, 8};
  v.push_back(shadow);
  // Drawn after the shadow and four pixels higher, so the shadow shows mainly along the lower
  // edge.
  v.push_back(record(0, {16, 12, 70, 44}, rgb(1, 1, 1)));
  Instance holed = record(1, {110, 16, 60, 40}, rgb(0.1f, 0.1f, 0.4f, 0.6f));
  holed.params.z = 3;
  holed.uv = Vec4{10, 10, 40, 20};
  holed.radii = Vec4{0, 0, 0, 4};
  v.push_back(holed);
  Instance inset = record(3, {20, 72, 70, 44}, rgb(0.2f, 0.2f, 0.2f, 0.8f));
  // Replaces all of params, so the second value repeats kind 3 and the last restores the 1 that
  // record() had set.
  inset.params = Vec4{2, 3, 3, 1};
  inset.uv = Vec4{2, 3, 0, 0};
  inset.radii = Vec4{10, 10, 10, 10};
  v.push_back(inset);
  // Here params.z is 0, where the inset before it has 3, so the scene holds both a soft and a hard
  // inner edge.
  Instance hard_inset = record(3, {110, 72, 60, 44}, rgb(0.5f, 0.1f, 0.1f, 0.9f));
  hard_inset.params = Vec4{4, 3, 0, 1};
  v.push_back(hard_inset);
  return s;
}

Scene strokes_and_gradients() {
  Scene s = named("strokes_and_gradients");
  auto& v = s.instances;
  Instance butt = record(5, {10, 10, 80, 40}, rgb(0.1f, 0.3f, 0.8f));
  // For a stroke, radii holds two end points in frame coordinates and not corner sizes: (14, 14)
  // to (86, 46), inside a rect from (10, 10) to (90, 50). The next stroke runs the other way and
  // crosses this one.
  butt.radii = Vec4{14, 14, 86, 46};
  butt.params.x = 3;
  v.push_back(butt);
  Instance round = record(5, {10, 10, 80, 40}, rgb(0.8f, 0.2f, 0.1f));
  round.radii = Vec4{14, 46, 86, 18};
  round.params = Vec4{2, 5, 1, 1};
  v.push_back(round);
  Instance triangle = record(6, {100, 8, 80, 50}, rgb(0.2f, 0.7f, 0.3f));
  // The three corners are spread over two fields: (104, 54) and (140, 10) in radii and (176, 50)
  // in uv, all in frame coordinates.
  triangle.radii = Vec4{104, 54, 140, 10};
  triangle.uv = Vec4{176, 50, 0, 0};
  triangle.params.x = 7;
  v.push_back(triangle);
  Instance hard = record(6, {100, 8, 80, 50}, rgb(0.9f, 0.6f, 0.1f, 0.8f));
  hard.radii = Vec4{120, 56, 160, 56};
  hard.uv = Vec4{140, 30, 0, 0};
  v.push_back(hard);
  Instance linear = record(11, {10, 70, 80, 48}, rgb(1, 0.2f, 0.2f));
  linear.border = rgb(0.2f, 0.2f, 1);
  // The gradient advances by 1/80 for each pixel across, so it runs from 0 to 1 over the 80-pixel
  // width.
  linear.uv = Vec4{1.0f / 80.0f, 0, 0, 0};
  linear.params = Vec4{0.2f, 11, 0, 0.8f};
  linear.radii = Vec4{6, 6, 6, 6};
  v.push_back(linear);
  Instance radial = record(11, {100, 64, 80, 56}, rgb(1, 1, 0.3f));
  radial.border = rgb(0.1f, 0.5f, 0.4f);
  // Unlike a triangle's corners these values are relative to the rect: 40 and 28 are half of its
  // 80 × 56.
  radial.uv = Vec4{40, 28, 40, 28};
  radial.params = Vec4{0, 11, 0, 1};
  v.push_back(radial);
  // Shares the rect of the radial gradient and is half transparent, so both show. It advances by
  // 1/56 a pixel downwards, once over the height.
  Instance open = record(11, {100, 64, 80, 56}, rgb(0.2f, 0.2f, 0.2f, 0.5f));
  open.border = rgb(0.9f, 0.9f, 0.9f, 0.5f);
  open.uv = Vec4{0, 1.0f / 56.0f, 0, 0};
  open.params = Vec4{2.6f, 11, 0, 1};
  v.push_back(open);
  return s;
}

Scene clips() {
  Scene s = named("clips");
  auto& v = s.instances;
  // Edges, not a size: left 12, top 12, right 92, bottom 72. The box below reaches past all four,
  // so its visible outline comes from the clip alone.
  const Vec4 rounded_clip{12, 12, 92, 72};
  Instance a = clipped(record(0, {0, 0, 110, 90}, rgb(0.3f, 0.5f, 0.9f)), rounded_clip);
  a.fade.w = pack_clip_radii(rounded_clip, {16, 4, 24, -12});
  v.push_back(a);
  const Vec4 fade_clip{100.5f, 10, 180, 118};
  Instance b = clipped(record(0, {96, 4, 90, 120}, rgb(0.9f, 0.4f, 0.2f)), fade_clip);
  // The fade is packed against the clip it belongs to, so the same edges are given in both places.
  // The left edge at 100.5 adds a half-covered column.
  b.fade = pack_clip_fade(ClipFade{{8, 0, -6, 12}, {100.5f, 10, 180, 118}}, fade_clip);
  v.push_back(b);
  Instance c =
      clipped(record(0, {4, 80, 80, 44}, rgb(0.2f, 0.7f, 0.4f)), {10.25f, 84, 60.75f, 120});
  v.push_back(c);
  // Reuses the rounded clip of the first box on a stroke whose rect is the full frame, so the clip
  // is also tried on a record of another kind.
  Instance text_like = clipped(record(5, {0, 0, 192, 128}, rgb(0, 0, 0)), rounded_clip);
  text_like.radii = Vec4{0, 0, 120, 100};
  text_like.params.x = 2;
  text_like.fade.w = pack_clip_radii(rounded_clip, {16, 4, 24, -12});
  v.push_back(text_like);
  return s;
}

Scene layers() {
  Scene s = named("layers");
  // Kind 8 opens a layer and kind 9 closes the innermost open one, so each 8 below needs its 9.
  // What lies between them is composited as a unit, with fill.w as the opacity.
  auto& v = s.instances;
  // Clip-only: opaque, whole-pixel clip.
  v.push_back(clipped(record(8, {4, 4, 60, 56}, rgb(0, 0, 0)), {8, 8, 56, 52}));
  v.push_back(record(0, {0, 0, 64, 64}, rgb(0.9f, 0.2f, 0.2f)));
  v.push_back(record(0, {30, 30, 40, 20}, rgb(0.2f, 0.2f, 0.9f)));
  v.push_back(record(9, {}, {}));
  // Skipped: opacity 0.
  v.push_back(record(8, {70, 4, 50, 50}, rgb(0, 0, 0, 0)));
  v.push_back(record(0, {70, 4, 50, 50}, rgb(0, 0, 0)));
  v.push_back(record(9, {}, {}));
  // A translucent layer: its overlapping boxes composite as one.
  v.push_back(record(8, {70, 4, 60, 56}, Vec4{0, 0, 0, 0.5f}));
  v.push_back(record(0, {72, 8, 40, 40}, rgb(0.1f, 0.6f, 0.2f)));
  v.push_back(record(0, {92, 24, 40, 32}, rgb(0.1f, 0.2f, 0.7f)));
  v.push_back(record(9, {}, {}));
  // Additive, and a layer with a hole.
  Instance additive = record(8, {136, 4, 52, 56}, Vec4{0, 0, 0, 1});
  additive.params.x = 1;
  v.push_back(additive);
  v.push_back(record(0, {138, 6, 36, 36}, rgb(0.6f, 0.1f, 0.1f, 0.6f)));
  v.push_back(record(0, {150, 20, 36, 36}, rgb(0.1f, 0.5f, 0.1f, 0.6f)));
  v.push_back(record(9, {}, {}));
  Instance holed = record(8, {8, 68, 100, 56}, Vec4{0, 0, 0, 1});
  // The first two values are the centre of the layer's rect: 8 + 100 / 2 = 58 and 68 + 56 / 2 =
  // 96.
  holed.radii = Vec4{58, 96, 10, 20};
  v.push_back(holed);
  Instance inner = record(0, {8, 68, 100, 56}, rgb(0.4f, 0.3f, 0.8f));
  inner.radii = Vec4{12, 12, 12, 12};
  v.push_back(inner);
  v.push_back(record(0, {20, 80, 30, 30}, rgb(1, 1, 1, 0.8f)));
  v.push_back(record(9, {}, {}));
  // A rounded-clip layer nested in a translucent one.
  v.push_back(record(8, {116, 68, 70, 56}, Vec4{0, 0, 0, 0.8f}));
  const Vec4 clip{120, 72, 182, 120};
  Instance rounded = clipped(record(8, {116, 68, 70, 56}, Vec4{0, 0, 0, 1}), clip);
  rounded.fade.w = pack_clip_radii(clip, {14, 14, 14, 14});
  // Must be set by hand, because record() leaves params.w at 0 for kind 8.
  rounded.params.w = 1;  // fixed bounds
  v.push_back(rounded);
  // Larger than the layer on every side and running past the frame's bottom at 128, so the rounded
  // clip alone decides its shape.
  v.push_back(record(0, {110, 60, 80, 70}, rgb(0.95f, 0.6f, 0.1f)));
  v.push_back(record(9, {}, {}));
  // Comes after the inner layer has closed: it takes the outer opacity of 0.8 but not the rounded
  // clip.
  v.push_back(record(0, {150, 90, 36, 30}, rgb(0.1f, 0.1f, 0.1f)));
  v.push_back(record(9, {}, {}));
  return s;
}

// Coverage of a disc of radius r in an n × n mask.
std::vector<uint8_t> disc(uint32_t n, float r) {
  std::vector<uint8_t> mask(size_t{n} * n);
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      // Measured from the pixel's centre to the middle of the mask, which for an even n lies on a
      // pixel corner.
      const float d = std::hypot(float(x) + 0.5f - n / 2.0f, float(y) + 0.5f - n / 2.0f);
      // Coverage falls from 1 to 0 over one pixel around the radius. For n = 16 and r = 7, pixel
      // (1, 8) is 6.52 away and gets 0.98, stored as 250; pixel (0, 8) is 7.52 away and would go
      // below zero. The clamp is needed because converting a float outside the byte range is
      // undefined.
      mask[y * n + x] = static_cast<uint8_t>(std::clamp(r - d + 0.5f, 0.0f, 1.0f) * 255.0f);
    }
  }
  return mask;
}

// Ties a kind 2 record to a placed mask: params.z is the atlas page, and uv.x and uv.y the mask's
// position on it. uv.z and uv.w stay 0 unless the caller wants the mask scaled.
Instance glyph(const PlacedMask& placed, Vec4 rect, Vec4 fill) {
  Instance r = record(2, rect, fill);
  r.params.z = float(placed.page);
  r.uv = Vec4{float(placed.x), float(placed.y), 0, 0};
  return r;
}

Scene glyphs() {
  Scene s = named("glyphs");
  s.atlas = std::make_shared<GlyphAtlas>();
  const PlacedMask round = s.atlas->place_mask(16, 16, disc(16, 7), 0, 0);
  std::vector<uint8_t> stripes(48 * 16);
  // 37 is odd, so any 256 bytes in a row take every value once. The pattern covers all coverage
  // levels and is the same on each run.
  for (size_t i = 0; i < stripes.size(); ++i)
    stripes[i] = uint8_t((i * 37) % 256);
  const PlacedMask sub = s.atlas->place_mask(48, 16, stripes, 0, 0);
  auto& v = s.instances;
  // params.w climbs from 0.6 to 1.6 in steps of 0.2, so values below and above the usual 1 are
  // both drawn.
  for (int i = 0; i < 6; ++i) {
    Instance g = glyph(round, {8.0f + 18.0f * i, 8, 16, 16}, rgb(0.1f, 0.1f, 0.1f));
    g.params.w = 0.6f + 0.2f * i;
    v.push_back(g);
  }
  // Reads the 48-wide mask as 16 pixels of three coverage values each, which radii.x = 1 selects.
  // The turned glyph below uses the same mask as 48 plain pixels.
  Instance subpixel = glyph(sub, {8, 32, 16, 16}, rgb(0.1f, 0.2f, 0.6f));
  subpixel.radii.x = 1;
  v.push_back(subpixel);
  Instance scaled = glyph(round, {40, 32, 40, 40}, rgb(0.7f, 0.1f, 0.2f));
  // Names the 16 × 16 source size explicitly, since the rect is 40 × 40 and the mask is enlarged
  // 2.5 times.
  scaled.uv.z = 16;
  scaled.uv.w = 16;
  v.push_back(scaled);
  Instance turned = glyph(sub, {100, 40, 48, 16}, rgb(0.2f, 0.5f, 0.2f));
  turned.params.x = 0.5f;
  v.push_back(turned);
  // A subpixel mask inside a layer blends its mean coverage.
  v.push_back(record(8, {8, 80, 80, 40}, Vec4{0, 0, 0, 0.9f}));
  Instance layered = glyph(sub, {16, 90, 16, 16}, rgb(0.6f, 0.2f, 0.1f));
  layered.radii.x = 1;
  v.push_back(layered);
  v.push_back(record(9, {}, {}));
  // The clip starts at 124 and the glyph at 120, so its first four columns are cut off.
  Instance clipped_glyph =
      clipped(glyph(round, {120, 90, 16, 16}, rgb(0, 0, 0)), {124, 0, 200, 200});
  v.push_back(clipped_glyph);
  // Glyphs drawn from their outline: one sample, three samples for red,
  // green and blue, and outline texels a third of a pixel wide.
  const std::vector<PathElement> arrow = {{PathVerb::MoveTo, {{{0, 0}}}},
                                          {PathVerb::LineTo, {{{16, 0}}}},
                                          {PathVerb::QuadTo, {{{16, 18}, {8, 20}}}},
                                          {PathVerb::LineTo, {{{0, 0}}}},
                                          {PathVerb::Close, {}}};
  const std::optional<OutlineRecord> outline = build_outline_record_from_path(arrow, 1, 0);
  // All three glyphs below share these texels and find them by the start index, carried in
  // border.x.
  const OutlineStore::Append stored = s.atlas->outlines.append_texels(outline->texels, true);
  // border.w takes the values 0, 2 and 3. Mode 1 is left out because cpu_can_paint sends it to the
  // GPU.
  for (int mode = 0; mode < 3; ++mode) {
    const float pen_x = 140.0f + 15.0f * float(mode);
    Instance g = record(2, {pen_x, 96, 16, 24}, rgb(0.1f, 0.1f, 0.5f));
    g.radii = Vec4{pen_x + 0.3f, 118, 1, mode == 2 ? 1.0f / 3.0f : 0.9f};
    g.border = Vec4{float(stored.start), 0, 0, mode == 0 ? 0.0f : float(mode + 1)};
    v.push_back(g);
  }
  s.modes.per_channel_text = true;
  return s;
}

Scene images() {
  Scene s = named("images");
  // Image 0 has straight alpha and image 1 premultiplied, with otherwise the same colours.
  for (bool premultiplied : {false, true}) {
    auto image = std::make_shared<RgbaImage>();
    image->width = 8;
    image->height = 8;
    image->premultiplied = premultiplied;
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        // The two right-hand columns are translucent, so the two forms of alpha store different
        // bytes there.
        const uint8_t a = uint8_t(x < 6 ? 255 : 128);
        const uint8_t r = uint8_t(x * 32), g = uint8_t(y * 32), b = uint8_t((x ^ y) * 32);
        // The product is computed as int and so does not overflow a byte: 224 at alpha 128 gives
        // 28672 / 255 = 112.
        const auto p = [&](uint8_t c) { return premultiplied ? uint8_t(c * a / 255) : c; };
        image->pixels.insert(image->pixels.end(), {p(r), p(g), p(b), a});
      }
    }
    s.images.push_back(image);
  }
  // Needed once both images are complete, since the spans describe the images as they are at this
  // moment.
  s.refresh_spans();
  Instance plain = record(7, {8, 8, 64, 64}, rgb(1, 1, 1));
  plain.uv = Vec4{0, 0, 8, 8};
  s.instances.push_back(plain);
  Instance rounded = record(7, {88, 8, 96, 48}, Vec4{1, 1, 1, 0.8f});
  // Samples columns and rows 2 to 5 only, stretched 24 times across and 12 times down, so
  // filtering at the edge of the sampled part matters.
  rounded.uv = Vec4{2, 2, 4, 4};
  rounded.radii = Vec4{12, 12, 12, 12};
  rounded.params = Vec4{1, 7, 1, 1};
  s.instances.push_back(rounded);
  Instance missing = record(7, {88, 64, 40, 40}, rgb(1, 1, 1));
  // The scene has images 0 and 1, so this index names none; the painter has to cope with such a
  // record.
  missing.params.x = 5;
  missing.uv = Vec4{0, 0, 8, 8};
  s.instances.push_back(missing);
  return s;
}

Scene backdrop() {
  Scene s = named("backdrop");
  auto& v = s.instances;
  // Stripes 16 wide every 32 pixels leave the clear colour between them, which gives the blur
  // sharp edges to soften over the whole 192-pixel width.
  for (int i = 0; i < 6; ++i) {
    v.push_back(record(0, {float(i * 32), 0, 16, 128}, rgb(0.1f * i, 0.3f, 0.9f - 0.1f * i)));
  }
  v.push_back(record(0, {0, 60, 192, 8}, rgb(0.9f, 0.1f, 0.1f)));
  Instance blur = record(13, {40, 30, 110, 70}, Vec4{0, 0, 0, 1});
  blur.params.x = 8;
  blur.radii = Vec4{12, 12, 12, 12};
  v.push_back(blur);
  // Drawn after the first blur and outside the second, so it stays sharp on top of the blurred
  // area.
  v.push_back(record(0, {60, 50, 40, 10}, rgb(1, 1, 1, 0.6f)));
  // A second blur: three passes, and the bar between the two records is
  // drawn after the first blur and blurred by the second.
  v.push_back(record(0, {120, 90, 60, 6}, rgb(0.1f, 0.8f, 0.2f)));
  Instance second = record(13, {130, 80, 50, 40}, Vec4{0, 0, 0, 0.9f});
  second.params.x = 3;
  v.push_back(second);
  return s;
}

}  // namespace

// Each scene's name is also the file name of its reference PNG, so a new scene needs an image of
// that name. The incremental tests look up "images" and "glyphs" and make exceptions for "layers"
// and "images" by these same names.
std::vector<Scene> referenced_scenes() {
  return {boxes(),  shadows(), strokes_and_gradients(), clips(), layers(), glyphs(),
          images(), backdrop()};
}

}  // namespace tarn::cpu_boot_test
