// The uber shader: every ordinary drawing record is one instanced quad of
// four vertices; the kind in params.y says how far the quad grows and what
// the fragment computes. Colours are premultiplied and linear.

#ifndef PINNED_KIND
#define PINNED_KIND -1.0
#endif

const float SHADOW_INSIDE = 0.99863125;

layout(set = 0, binding = 0) uniform Globals {
  vec2 viewport;
  vec2 pad;
  vec4 flags;
} g;
layout(set = 0, binding = 3) uniform Projection {
  vec4 projection;
};

bool kind_is(float kind, float n) { return kind > n - 0.5 && kind < n + 0.5; }

#ifdef TARN_VERTEX

layout(location = 0) in vec4 rect;
layout(location = 1) in vec4 radii;
layout(location = 2) in vec4 fill;
layout(location = 3) in vec4 border;
layout(location = 4) in vec4 params;
layout(location = 5) in vec4 uv;
layout(location = 6) in vec4 clip;
layout(location = 7) in uvec4 fade;

layout(location = 0) out vec2 out_p;
layout(location = 1) flat out vec4 out_rect;
layout(location = 2) flat out vec4 out_radii;
layout(location = 3) flat out vec4 out_fill;
layout(location = 4) flat out vec4 out_border;
layout(location = 5) flat out vec4 out_params;
layout(location = 6) flat out vec4 out_uv;
layout(location = 7) flat out vec4 out_clip;
layout(location = 8) flat out uvec4 out_fade;

float grow_margin(float kind) {
  if (kind_is(kind, 1.0)) return 3.0 * params.z + 1.0;
  if (kind_is(kind, 2.0)) return 0.0;
  if (kind_is(kind, 3.0)) return 1.0;
  if (kind > 4.5 && kind < 9.5) return 1.0;
  return 1.0 + 2.0 * params.z;
}

vec2 turned(vec2 p, vec2 centre, float angle) {
  vec2 q = p - centre;
  float c = cos(angle);
  float s = sin(angle);
  return centre + vec2(c * q.x - s * q.y, s * q.x + c * q.y);
}

void base_vs() {
  vec2 corner = vec2(float(gl_VertexIndex & 1), float(gl_VertexIndex >> 1));
  float kind = params.y;
  float margin = grow_margin(kind);
  vec2 origin = rect.xy;
  vec2 lo = origin - vec2(margin);
  vec2 size = kind > 11.5 ? vec2(0.0) : rect.zw + vec2(2.0 * margin);
  vec2 hi = lo + size;
  if ((kind_is(kind, 0.0) || kind_is(kind, 1.0)) && uv.z < 0.0) {
    lo = max(lo, origin + uv.xy);
    hi = max(min(hi, origin + vec2(-uv.z, uv.w)), lo);
  }
  vec2 p = mix(lo, hi, corner);
  vec2 screen = p;
  if (kind_is(kind, 2.0) && params.x != 0.0) screen = turned(p, rect.xy + rect.zw / 2.0, params.x);
  if (kind == 8.0 && border.y != 0.0) screen = turned(p, border.zw, border.y);
  vec2 size_px = projection.z > 0.0 ? projection.zw : g.viewport;
  vec2 local = screen - projection.xy;
  gl_Position = vec4(local.x / size_px.x * 2.0 - 1.0, 1.0 - local.y / size_px.y * 2.0, 0.0, 1.0);
  out_p = p;
  out_rect = rect;
  out_radii = radii;
  out_fill = fill;
  out_border = border;
  out_params = params;
  out_uv = uv;
  out_clip = clip;
  out_fade = fade;
}

void vs() { base_vs(); }

void main() { vs(); }

#endif

#ifdef TARN_FRAGMENT

layout(set = 0, binding = 1) uniform texture2D atlas;
layout(set = 0, binding = 2) uniform texture2D images;

layout(location = 0) in vec2 in_p;
layout(location = 1) flat in vec4 rect;
layout(location = 2) flat in vec4 radii;
layout(location = 3) flat in vec4 fill;
layout(location = 4) flat in vec4 border;
layout(location = 5) flat in vec4 params;
layout(location = 6) flat in vec4 uv;
layout(location = 7) flat in vec4 clip;
layout(location = 8) flat in uvec4 fade;

float fragment_kind() { return PINNED_KIND >= 0.0 ? PINNED_KIND : params.y; }

float cover(float d, float s) { return clamp(0.5 - d / (2.0 * s), 0.0, 1.0); }

vec4 border_over(vec4 fill_colour, vec4 edge, float d, float inner_d, float s, float bw, float opacity,
                 bool shrink) {
  float cov = cover(d, s);
  float ring = max(cov - cover(inner_d, s), 0.0);
  float hide = clamp(edge.a / clamp(opacity, 1e-6, 1.0), 0.0, 1.0);
  float pull = shrink && hide > 0.999 ? bw / 2.0 : 0.0;
  float under = cover(d + pull, s);
  return edge * ring + fill_colour * under * (1.0 - hide * ring);
}

vec4 kind_box(vec2 screen, vec2 centre, vec2 half_size) {
  float d = sd_rounded(screen - centre, half_size, radii);
  float s = max(params.z, 0.5);
  float bw = params.x;
  if (bw <= 0.0) return fill * cover(d, s);
  bool per_side = uv.z >= 0.0 && any(notEqual(uv, vec4(0.0)));
  float inner_d = d + bw;
  if (per_side) {
    float top = uv.x;
    float right = uv.y;
    float bottom = uv.z;
    float left = uv.w;
    vec2 inner_half = max(half_size - vec2((right + left) / 2.0, (top + bottom) / 2.0), vec2(0.0));
    vec2 inner_centre = centre + vec2((left - right) / 2.0, (top - bottom) / 2.0);
    vec4 cut = vec4(max(top, left), max(top, right), max(bottom, right), max(bottom, left));
    vec4 inner_radii = sign(radii) * max(abs(radii) - cut, vec4(0.0));
    inner_d = sd_rounded(screen - inner_centre, inner_half, inner_radii);
  }
  bool shrink = !per_side && any(notEqual(radii, vec4(0.0)));
  return border_over(fill, border, d, inner_d, s, bw, params.w, shrink);
}

float gaussian(float x, float sigma) {
  return exp(-(x * x) / (2.0 * sigma * sigma)) / (sqrt(2.0 * 3.14159265) * sigma);
}

vec2 erf2(vec2 x) {
  vec2 a = abs(x);
  vec2 r = 1.0 + 0.278393 * a + 0.230389 * a * a + 0.078108 * a * a * a * a;
  return sign(x) * (1.0 - 1.0 / (r * r * r * r));
}

float shadow_x(float x, float y, float sigma, float corner, vec2 half_size) {
  float delta = min(half_size.y - corner - abs(y), 0.0);
  float curved = half_size.x - corner + sqrt(max(0.0, corner * corner - delta * delta));
  vec2 integral = 0.5 + 0.5 * erf2(vec2(x - curved, x + curved) * (sqrt(0.5) / sigma));
  return integral.y - integral.x;
}

float shadow(vec2 p, vec2 half_size, float sigma, float corner) {
  if (abs(p.x) <= half_size.x - 6.0 * sigma && abs(p.y) <= half_size.y - corner - 6.0 * sigma) {
    return SHADOW_INSIDE;
  }
  float lo = p.y - half_size.y;
  float hi = p.y + half_size.y;
  float start = clamp(-3.0 * sigma, lo, hi);
  float end = clamp(3.0 * sigma, lo, hi);
  float step = (end - start) / 4.0;
  float sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    float y = start + (float(i) + 0.5) * step;
    sum += shadow_x(p.x, p.y - y, sigma, corner, half_size) * gaussian(y, sigma) * step;
  }
  return sum;
}

vec4 kind_shadow(vec2 screen, vec2 centre, vec2 half_size) {
  float sigma = max(params.z, 0.01);
  float corner = min(abs(radii.x), min(half_size.x, half_size.y));
  vec4 col = fill * shadow(screen - centre, half_size, sigma, corner);
  if (uv.z > 0.0) {
    vec2 hole_half = uv.zw / 2.0;
    col *= clamp(0.5 + sd_rounded(screen - (rect.xy + uv.xy + hole_half), hole_half, vec4(radii.w)), 0.0, 1.0);
  }
  return col;
}

float atlas_texel(ivec2 t) { return texelFetch(atlas, t, 0).r; }

#ifdef ZEPHREL

// Glyph outlines: banded records of quadratic pieces, four u32 words a
// texel, 1024 texels a row. Coverage is evaluated per pixel from them, so
// glyphs stay sharp at any scale and subpixel masks can be filled here.
layout(set = 0, binding = 4) uniform utexture2D outlines;

#ifdef SUBPIXEL
const bool OUTLINE_SUBPIXEL = true;
#else
const bool OUTLINE_SUBPIXEL = false;
#endif
const float OUTLINE_HINT_REACH = 1.5;

// The red, green and blue coverages of the subpixel glyph being drawn, with
// w 1; left zero by every path that gives one coverage.
vec4 lcd_cov = vec4(0.0);

uvec4 outline_texel(uint index) {
  return texelFetch(outlines, ivec2(int(index & 1023u), int(index >> 10u)), 0);
}

// A record never lists more bands or pieces than the texture holds.
uint outline_walkable(uint count) {
  ivec2 size = textureSize(outlines, 0);
  return min(count, uint(size.x) * uint(size.y));
}

// A band number from a float, saturating; NaN and negatives give 0.
uint outline_band(float value, uint last) {
  if (!(value > 0.0)) return 0u;
  if (value >= float(last)) return last;
  return uint(value);
}

vec2 outline_move(uint m, float r) {
  return vec2(float(m & 3u) - 1.0, float((m >> 2u) & 3u)) * r;
}

// The vertical hint: x-height and cap height put on whole pixels.
float outline_hint(float y, vec4 a, vec4 b, vec4 c) {
  if (y < a.y) return y;
  if (y <= a.z) return (y - a.y) * c.x + a.y;
  if (y <= b.x) return (y - a.z) * c.y + a.w;
  if (y <= b.z) return y + (b.y - b.x);
  return (y - b.z) * c.z + b.w;
}

// Where the monotone quadratic p0 p1 p2 of one coordinate reaches c.
float outline_root(float p0, float p1, float p2, float c) {
  float a2 = p0 - 2.0 * p1 + p2;
  float a1 = 2.0 * (p1 - p0);
  float a0 = p0 - c;
  if (abs(a2) < 1e-6) {
    float b = abs(a1) < 1e-6 ? 1e-6 : a1;
    return clamp(-a0 / b, 0.0, 1.0);
  }
  float sq = sqrt(max(a1 * a1 - 4.0 * a2 * a0, 0.0));
  float t0 = (-a1 - sq) / (2.0 * a2);
  float t1 = (-a1 + sq) / (2.0 * a2);
  return clamp(t0 >= -1e-4 && t0 <= 1.0 + 1e-4 ? t0 : t1, 0.0, 1.0);
}

// The parameter at which a2 t^2 + a1 t + c0 reaches `target` moving in
// direction s: 0 when it starts past it, 1 when it never gets there.
float outline_crossing(float a2, float a1, float c0, float c3, float target, float s) {
  float c = c0 - target;
  if (c * s >= 0.0) return 0.0;
  if ((c3 - target) * s <= 0.0) return 1.0;
  float sq = sqrt(max(a1 * a1 - 4.0 * a2 * c, 0.0));
  float qq = -0.5 * (a1 + (a1 >= 0.0 ? sq : -sq));
  bool near_root = (a1 < 0.0) == (s > 0.0);
  float num = near_root ? qq : c;
  float den = near_root ? a2 : qq;
  return den != 0.0 ? clamp(num / den, 0.0, 1.0) : 0.0;
}

// The exact integral over [t1, t2] of (x(t) + hx) y'(t).
float outline_inside(vec2 a2, vec2 a1, float q1x, float t1, float t2, float hx) {
  if (t2 <= t1) return 0.0;
  float tm = (t1 + t2) / 2.0;
  float d = (t2 - t1) / 2.0;
  float x_mid = (a2.x * tm + a1.x) * tm + q1x + hx;
  vec2 dm = 2.0 * a2 * tm + a1;
  return 2.0 * d * x_mid * dm.y + (2.0 * d * d * d / 3.0) * (a2.x * dm.y + 2.0 * a2.y * dm.x);
}

// The signed area of the box left of one monotone piece, between rows lo
// and hi, relative to the box centre.
float outline_integrate(vec2 q1, vec2 q2, vec2 q3, float lo, float hi, float hx) {
  vec2 a2 = q1 - 2.0 * q2 + q3;
  vec2 a1 = 2.0 * (q2 - q1);
  bool y_rising = q3.y >= q1.y;
  float sy = y_rising ? 1.0 : -1.0;
  float enter = outline_crossing(a2.y, a1.y, q1.y, q3.y, y_rising ? lo : hi, sy);
  float leave = outline_crossing(a2.y, a1.y, q1.y, q3.y, y_rising ? hi : lo, sy);
  if (leave <= enter) return 0.0;
  bool x_rising = q3.x >= q1.x;
  float sx = x_rising ? 1.0 : -1.0;
  float tz = clamp(outline_crossing(a2.x, a1.x, q1.x, q3.x, -hx, sx), enter, leave);
  float tw = clamp(outline_crossing(a2.x, a1.x, q1.x, q3.x, hx, sx), enter, leave);
  float t1 = x_rising ? tz : tw;
  float t2 = max(x_rising ? tw : tz, t1);
  float sum = outline_inside(a2, a1, q1.x, t1, t2, hx);
  float ra = x_rising ? t2 : enter;
  float rb = x_rising ? leave : t1;
  float dr = max(rb - ra, 0.0);
  float tmr = (ra + rb) / 2.0;
  return sum + dr * (2.0 * a2.y * tmr + a1.y) * (2.0 * hx);
}

struct OutlineHead {
  uint bands;
  uint first_band;
  float y0;
  float inv_h;
  bool hinted;
  vec4 a;
  vec4 b;
  vec4 c;
};

OutlineHead outline_head(uint rec, uint hint) {
  uvec4 head = outline_texel(rec);
  OutlineHead h;
  h.first_band = head.x;
  h.bands = outline_walkable(head.y);
  h.y0 = uintBitsToFloat(head.z);
  h.inv_h = uintBitsToFloat(head.w);
  h.hinted = hint != 0u;
  h.a = h.hinted ? uintBitsToFloat(outline_texel(hint)) : vec4(0.0);
  h.b = h.hinted ? uintBitsToFloat(outline_texel(hint + 1u)) : vec4(0.0);
  h.c = h.hinted ? uintBitsToFloat(outline_texel(hint + 2u)) : vec4(0.0);
  return h;
}

// The bands whose rows, widened by twice the dilation and the hint's
// reach, can meet the box.
uvec2 outline_bands(OutlineHead h, vec2 local, float scale, float r, float hw) {
  if (h.bands <= 1u) return uvec2(0u);
  float reach = h.hinted ? OUTLINE_HINT_REACH : 0.0;
  uint last = h.bands - 1u;
  return uvec2(outline_band(floor(((local.y - hw - 2.0 * r - reach) / scale - h.y0) * h.inv_h), last),
               outline_band(floor(((local.y + hw + reach) / scale - h.y0) * h.inv_h), last));
}

// The band's rows, scaled; unbounded with one band.
vec2 outline_rows(OutlineHead h, uint band, float scale) {
  if (h.bands <= 1u) return vec2(-3.0e38, 3.0e38);
  return vec2((h.y0 + float(band) / h.inv_h) * scale, (h.y0 + float(band + 1u) / h.inv_h) * scale);
}

// One piece scaled, dilated and hinted: its three points, its band's rows
// moved with it, and whether it is a connector.
struct OutlinePiece {
  vec2 p0;
  vec2 p1;
  vec2 p2;
  vec2 rows;
  bool connector;
};

OutlinePiece outline_piece(OutlineHead h, uvec4 ta, uvec4 tb, vec2 rows, float scale, float r) {
  uint code = tb.z;
  vec2 oa = outline_move(code & 15u, r);
  vec2 ob = outline_move((code >> 4u) & 15u, r);
  OutlinePiece p;
  p.p0 = uintBitsToFloat(ta.xy) * scale + oa;
  p.p1 = uintBitsToFloat(ta.zw) * scale + oa;
  p.p2 = uintBitsToFloat(tb.xy) * scale + ob;
  p.rows = rows + vec2(oa.y);
  if (h.hinted) {
    p.p0.y = outline_hint(p.p0.y, h.a, h.b, h.c);
    p.p1.y = outline_hint(p.p1.y, h.a, h.b, h.c);
    p.p2.y = outline_hint(p.p2.y, h.a, h.b, h.c);
    p.rows = vec2(outline_hint(p.rows.x, h.a, h.b, h.c), outline_hint(p.rows.y, h.a, h.b, h.c));
  }
  p.connector = (code & 0x100u) != 0u;
  if (p.connector) p.p1 = (p.p0 + p.p2) / 2.0;
  return p;
}

// The exact box filter: the covered fraction of a box 2hx wide and 2hw
// tall centred at local (rest pixels from the pen, y up), non-zero rule.
float outline_coverage(uint rec, uint hint, vec2 local, float scale, float r, float hw, float hx) {
  OutlineHead h = outline_head(rec, hint);
  uvec2 span = outline_bands(h, local, scale, r, hw);
  float acc = 0.0;
  for (uint band = span.x; band <= span.y; ++band) {
    vec2 rows = outline_rows(h, band, scale);
    uvec4 entry = outline_texel(h.first_band + band);
    uint count = outline_walkable(entry.y);
    bool sorted = entry.y > 4u;
    for (uint k = 0u; k < count; ++k) {
      uvec4 ta = outline_texel(entry.x + 2u * k);
      uvec4 tb = outline_texel(entry.x + 2u * k + 1u);
      if (uintBitsToFloat(tb.w) * scale + r - local.x <= -hx) {
        if (sorted) break;
        continue;
      }
      OutlinePiece p = outline_piece(h, ta, tb, rows, scale, r);
      vec2 window = vec2(-hw, hw);
      if (!p.connector) window = vec2(max(window.x, p.rows.x - local.y), min(window.y, p.rows.y - local.y));
      vec2 q1 = p.p0 - local;
      vec2 q3 = p.p2 - local;
      float lo = max(window.x, min(q1.y, q3.y));
      float hi = min(window.y, max(q1.y, q3.y));
      if (hi <= lo || max(q1.x, q3.x) <= -hx) continue;
      if (min(q1.x, q3.x) >= hx) {
        acc += 2.0 * hx * (clamp(q3.y, window.x, window.y) - clamp(q1.y, window.x, window.y));
        continue;
      }
      acc += outline_integrate(q1, p.p1 - local, q3, lo, hi, hx);
    }
  }
  return min(abs(acc) / (4.0 * hx * hw), 1.0);
}

// Two rays through the pixel centre: the horizontal crossings spread
// across the pixel's width, and the vertical ray's winding corrected by the
// crossings within the pixel's height.
float outline_slug(uint rec, uint hint, vec2 local, float scale, float r, float hw) {
  OutlineHead h = outline_head(rec, hint);
  uvec2 span = outline_bands(h, local, scale, r, hw);
  float across = 0.0;
  float winding = 0.0;
  float down = 0.0;
  for (uint band = span.x; band <= span.y; ++band) {
    vec2 rows = outline_rows(h, band, scale);
    uvec4 entry = outline_texel(h.first_band + band);
    uint count = outline_walkable(entry.y);
    for (uint k = 0u; k < count; ++k) {
      OutlinePiece p =
          outline_piece(h, outline_texel(entry.x + 2u * k), outline_texel(entry.x + 2u * k + 1u), rows, scale, r);
      if (p.connector) p.rows = vec2(-3.0e38, 3.0e38);
      vec2 q0 = p.p0 - local;
      vec2 q1 = p.p1 - local;
      vec2 q2 = p.p2 - local;
      float ylo = max(min(q0.y, q2.y), p.rows.x - local.y);
      float yhi = min(max(q0.y, q2.y), p.rows.y - local.y);
      vec2 a2 = q0 - 2.0 * q1 + q2;
      vec2 a1 = 2.0 * (q1 - q0);
      if (q0.y != q2.y && ylo <= 0.0 && 0.0 < yhi) {
        float t = outline_root(q0.y, q1.y, q2.y, 0.0);
        float x = (a2.x * t + a1.x) * t + q0.x;
        float s = sign(q2.y - q0.y);
        across += s * clamp(x / (2.0 * hw) + 0.5, 0.0, 1.0);
        if (x > 0.0) winding += s;
      }
      if (q0.x != q2.x && min(q0.x, q2.x) <= 0.0 && 0.0 < max(q0.x, q2.x)) {
        float t = outline_root(q0.x, q1.x, q2.x, 0.0);
        float y = (a2.y * t + a1.y) * t + q0.y;
        if (abs(y) < hw && p.rows.x - local.y <= y && y < p.rows.y - local.y) {
          down -= sign(q2.x - q0.x) * (clamp(y / (2.0 * hw) + 0.5, 0.0, 1.0) - (y > 0.0 ? 1.0 : 0.0));
        }
      }
    }
  }
  return 0.5 * (min(abs(across), 1.0) + min(abs(winding + down), 1.0));
}

// Three pixel-wide boxes about the red, green and blue subpixel centres.
float outline_rgb(uint rec, uint hint, vec2 local, float scale, float r, float hw) {
  vec2 third = vec2(2.0 * hw / 3.0, 0.0);
  vec3 c = vec3(outline_coverage(rec, hint, local - third, scale, r, hw, hw),
                outline_coverage(rec, hint, local, scale, r, hw, hw),
                outline_coverage(rec, hint, local + third, scale, r, hw, hw));
  lcd_cov = vec4(c, 1.0);
  return (c.x + c.y + c.z) / 3.0;
}

// A glyph drawn from its outline record, by its coverage mode.
float outline_glyph(vec2 screen) {
  float z = radii.w;
  uint rec = uint(max(border.x, 0.0));
  uint hint = uint(max(border.y, 0.0));
  float hw = 0.5 / z;
  float mode = floor(border.w + 0.5);
  // A subpixel mask's texels are thirds of a pixel; its boxes stay a pixel wide.
  float across = mode == 3.0 ? 3.0 : 1.0;
  vec2 local = vec2((screen.x - radii.x) / across, radii.y - screen.y) / z;
  if (mode == 1.0) return outline_slug(rec, hint, local, radii.z, border.z, hw);
  if (mode == 2.0 && OUTLINE_SUBPIXEL) return outline_rgb(rec, hint, local, radii.z, border.z, hw);
  return outline_coverage(rec, hint, local, radii.z, border.z, hw, hw);
}

// A subpixel atlas mask: three texels a pixel, red to blue.
float lcd_mask(vec2 screen) {
  ivec2 p = ivec2(floor(screen - rect.xy));
  ivec2 t = ivec2(uv.xy) + ivec2(3 * p.x, p.y);
  vec3 c = vec3(atlas_texel(t), atlas_texel(t + ivec2(1, 0)), atlas_texel(t + ivec2(2, 0)));
  lcd_cov = vec4(c, 1.0);
  return (c.x + c.y + c.z) / 3.0;
}

#endif

vec4 kind_glyph(vec2 screen) {
  bool rotated = params.x != 0.0;
  float cov;
#ifdef ZEPHREL
  if (radii.w > 0.0) {
    cov = outline_glyph(screen);
  } else if (radii.x > 0.5 && uv.z <= 0.0 && !rotated) {
    cov = lcd_mask(screen);
  } else
#endif
  if (uv.z > 0.0 || rotated) {
    vec2 q = rotated ? in_p : screen;
    vec2 span = uv.z > 0.0 ? uv.zw : rect.zw;
    vec2 local = (q - rect.xy) * span / rect.zw - 0.5;
    vec2 base_texel = floor(local);
    vec2 f = local - base_texel;
    ivec2 t = ivec2(uv.xy) + ivec2(base_texel);
    float top = mix(atlas_texel(t), atlas_texel(t + ivec2(1, 0)), f.x);
    float bottom = mix(atlas_texel(t + ivec2(0, 1)), atlas_texel(t + ivec2(1, 1)), f.x);
    cov = mix(top, bottom, f.y);
  } else {
    cov = atlas_texel(ivec2(uv.xy) + ivec2(floor(screen - rect.xy)));
  }
  if (params.w < 0.0) return vec4(roundEven(cov * 255.0) / 255.0);
  return fill * pow(cov, params.w);
}

float box_cov(vec2 p, vec2 half_size, vec4 r4) {
  float r;
  if (p.x > 0.0 && p.y > 0.0) {
    r = r4.z;
  } else if (p.x > 0.0) {
    r = r4.y;
  } else if (p.y > 0.0) {
    r = r4.w;
  } else {
    r = r4.x;
  }
  if (r == 0.0) {
    vec2 e = clamp(min(half_size, p + 0.5) - max(-half_size, p - 0.5), vec2(0.0), vec2(1.0));
    return e.x * e.y;
  }
  return clamp(0.5 - sd_rounded(p, half_size, r4), 0.0, 1.0);
}

vec4 kind_inset_shadow(vec2 screen, vec2 centre, vec2 half_size) {
  float spread = params.x;
  vec2 inner_half = max(half_size - vec2(spread), vec2(0.0));
  vec2 q = screen - centre - uv.xy;
  float lit;
  if (params.z < 0.3) {
    lit = box_cov(q, inner_half, sign(radii) * max(abs(radii) - vec4(spread), vec4(0.0)));
  } else {
    lit = shadow(q, inner_half, params.z, max(min(abs(radii.x) - spread, min(inner_half.x, inner_half.y)), 0.0));
  }
  return fill * box_cov(screen - centre, half_size, radii) * (1.0 - clamp(lit, 0.0, 1.0));
}

vec4 kind_vertical_gradient(vec2 screen, vec2 centre, vec2 half_size) {
  float d = sd_rounded(screen - centre, half_size, radii);
  float t = clamp((screen.y - rect.y) / max(rect.w, 1.0), 0.0, 1.0);
  float s = max(params.z, 0.5);
  float bw = params.x;
  if (bw > 0.0) {
    return border_over(fill, mix(border, uv, t), d, d + bw, s, bw, params.w, any(notEqual(radii, vec4(0.0))));
  }
  return mix(fill, uv, t) * cover(d, s);
}

float segment(vec2 p, vec2 a, vec2 b, float hw, bool round_caps) {
  float w = max(hw, 0.5);
  float weight = min(2.0 * hw, 1.0);
  vec2 ab = b - a;
  float len = length(ab);
  vec2 ap = p - a;
  float d;
  if (len < 1e-4) {
    if (!round_caps) return 0.0;
    d = length(ap) - w;
  } else {
    vec2 dir = ab / len;
    float along = dot(ap, dir);
    if (round_caps) {
      d = length(ap - dir * clamp(along, 0.0, len)) - w;
    } else {
      float across = abs(dir.x * ap.y - dir.y * ap.x);
      vec2 q = vec2(abs(along - len / 2.0) - len / 2.0, across - w);
      d = min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0)));
    }
  }
  return clamp(0.5 - d, 0.0, 1.0) * weight;
}

float edge(vec2 p, vec2 a, vec2 b, vec2 c) {
  vec2 e = b - a;
  vec2 n = vec2(-e.y, e.x) / max(length(e), 1e-6);
  float side = dot(c - a, n) >= 0.0 ? 1.0 : -1.0;
  return dot(p - a, n) * side;
}

float soft(vec2 p, vec2 a, vec2 b, vec2 c) {
  float d = edge(p, a, b, c);
  vec2 ab = b - a;
  float t = dot(p - a, ab) / max(dot(ab, ab), 1e-6);
  if (t < 0.0 || t > 1.0) return d >= 0.0 ? 1.0 : 0.0;
  return clamp(d + 0.5, 0.0, 1.0);
}

bool owns(vec2 p, vec2 a, vec2 b, vec2 c) {
  bool a_first = a.x < b.x || (a.x == b.x && a.y < b.y);
  vec2 lo = a_first ? a : b;
  vec2 hi = a_first ? b : a;
  vec2 e = hi - lo;
  float side = e.x * (c.y - lo.y) - e.y * (c.x - lo.x);
  float v = e.x * (p.y - lo.y) - e.y * (p.x - lo.x);
  return side > 0.0 ? v >= 0.0 : v < 0.0;
}

float triangle(vec2 p, vec2 a, vec2 b, vec2 c, uint aa) {
  vec2 starts[3] = vec2[3](a, b, c);
  vec2 ends[3] = vec2[3](b, c, a);
  vec2 opposite[3] = vec2[3](c, a, b);
  float cov = 1.0;
  for (int i = 0; i < 3; ++i) {
    if ((aa & (1u << i)) != 0u) {
      cov *= soft(p, starts[i], ends[i], opposite[i]);
    } else if (!owns(p, starts[i], ends[i], opposite[i])) {
      return 0.0;
    }
  }
  return cov;
}

vec3 srgb_encode(vec3 x) {
  vec3 v = clamp(x, 0.0, 1.0);
  return mix(1.055 * pow(v, vec3(1.0 / 2.4)) - 0.055, 12.92 * v, lessThanEqual(v, vec3(0.0031308)));
}

vec4 image_texel(ivec2 t, bool premultiplied) {
  vec4 c = texelFetch(images, t, 0);
  if (g.flags.x > 0.5) {
    if (c.a <= 0.0) return vec4(0.0);
    vec3 lin = premultiplied ? c.rgb / c.a : c.rgb;
    return vec4(srgb_encode(lin) * c.a, c.a);
  }
  return premultiplied ? c : vec4(c.rgb * c.a, c.a);
}

vec4 kind_image(vec2 screen, vec2 centre, vec2 half_size) {
  float d = sd_rounded(screen - centre, half_size, radii);
  vec2 local = (screen - rect.xy) * uv.zw / rect.zw - 0.5;
  ivec2 lo = ivec2(uv.xy);
  ivec2 hi = lo + ivec2(uv.zw) - 1;
  vec2 base_texel = floor(local);
  vec2 f = local - base_texel;
  ivec2 t0 = clamp(lo + ivec2(base_texel), lo, hi);
  ivec2 t1 = clamp(lo + ivec2(base_texel) + 1, lo, hi);
  bool premultiplied = params.z > 0.5;
  vec4 top = mix(image_texel(t0, premultiplied), image_texel(ivec2(t1.x, t0.y), premultiplied), f.x);
  vec4 bottom = mix(image_texel(ivec2(t0.x, t1.y), premultiplied), image_texel(t1, premultiplied), f.x);
  return mix(top, bottom, f.y) * (fill.a * clamp(0.5 - d, 0.0, 1.0));
}

vec4 layer_load(ivec2 t, bool clamp_unit) {
  vec4 c = texelFetch(images, t, 0);
  return clamp_unit ? clamp(c, 0.0, 1.0) : c;
}

vec4 layer_texel(ivec2 t, vec2 size, bool clamp_unit) {
  if (t.x < 0 || t.y < 0 || float(t.x) >= size.x || float(t.y) >= size.y) return vec4(0.0);
  return layer_load(t, clamp_unit);
}

float hole_factor(vec2 p, vec4 h) {
  if (h.w <= 0.0) return 1.0;
  return clamp((length(p - h.xy) - (h.z + h.w) / 2.0) / max(h.w - h.z, 1.0) + 0.5, 0.0, 1.0);
}

vec4 layer_composite(vec2 screen) {
  vec2 p = screen - rect.xy;
  bool additive = params.x == 1.0;
  vec4 colour;
  if (border.y != 0.0) {
    vec2 q = screen - border.zw;
    float c = cos(border.y);
    float s = sin(border.y);
    p = border.zw + vec2(c * q.x + s * q.y, c * q.y - s * q.x) - rect.xy;
    vec2 local = p - 0.5;
    vec2 base_texel = floor(local);
    vec2 f = local - base_texel;
    ivec2 t = ivec2(base_texel);
    vec4 top = mix(layer_texel(t, rect.zw, additive), layer_texel(t + ivec2(1, 0), rect.zw, additive), f.x);
    vec4 bottom =
        mix(layer_texel(t + ivec2(0, 1), rect.zw, additive), layer_texel(t + ivec2(1, 1), rect.zw, additive), f.x);
    colour = mix(top, bottom, f.y);
  } else {
    if (p.x < 0.0 || p.y < 0.0 || p.x >= rect.z || p.y >= rect.w) discard;
    if (uv.z > 0.0) {
      vec2 local = p * uv.zw / rect.zw - 0.5;
      vec2 base_texel = floor(local);
      vec2 f = local - base_texel;
      ivec2 hi = ivec2(uv.zw) - 1;
      ivec2 t0 = clamp(ivec2(base_texel), ivec2(0), hi);
      ivec2 t1 = clamp(ivec2(base_texel) + 1, ivec2(0), hi);
      vec4 top = mix(layer_load(t0, additive), layer_load(ivec2(t1.x, t0.y), additive), f.x);
      vec4 bottom = mix(layer_load(ivec2(t0.x, t1.y), additive), layer_load(t1, additive), f.x);
      colour = mix(top, bottom, f.y);
    } else {
      colour = layer_load(ivec2(floor(p)), additive);
    }
  }
  return colour * fill.a * clip_alpha_stops(screen, clip, fade, g.flags.zw) * hole_factor(screen, radii);
}

vec2 ring_arc(vec2 p, vec2 size, vec4 r4, float bw) {
  float h = bw / 2.0;
  vec2 half_size = size / 2.0;
  float shorter = min(half_size.x, half_size.y);
  vec4 rc = max(min(abs(r4), vec4(shorter)) - vec4(h), vec4(0.0));
  vec4 e = rc + vec4(h);
  vec4 arc = rc * 1.5707964;
  float s_tr = max(size.x - bw - rc.x - rc.y, 0.0);
  float s_right = s_tr + arc.y;
  float s_br = s_right + max(size.y - bw - rc.y - rc.z, 0.0);
  float s_bottom = s_br + arc.z;
  float s_bl = s_bottom + max(size.x - bw - rc.z - rc.w, 0.0);
  float s_left = s_bl + arc.w;
  float s_tl = s_left + max(size.y - bw - rc.w - rc.x, 0.0);
  float total = s_tl + arc.x;
  float top = p.x - e.x;
  float right = s_right + p.y - e.y;
  float bottom = s_bottom + size.x - e.z - p.x;
  float left = s_left + size.y - e.w - p.y;
  float s;
  bool on_right = p.x > half_size.x;
  bool on_bottom = p.y > half_size.y;
  if (on_right && on_bottom) {
    vec2 v = p - (size - vec2(e.z));
    if (v.x > 0.0 && v.y > 0.0) {
      s = s_br + atan(v.y, v.x) * rc.z;
    } else {
      s = size.x - p.x < size.y - p.y ? right : bottom;
    }
  } else if (on_right) {
    vec2 v = p - vec2(size.x - e.y, e.y);
    if (v.x > 0.0 && v.y < 0.0) {
      s = s_tr + atan(v.x, -v.y) * rc.y;
    } else {
      s = size.x - p.x < p.y ? right : top;
    }
  } else if (on_bottom) {
    vec2 v = p - vec2(e.w, size.y - e.w);
    if (v.x < 0.0 && v.y > 0.0) {
      s = s_bl + atan(-v.x, v.y) * rc.w;
    } else {
      s = p.x < size.y - p.y ? left : bottom;
    }
  } else {
    vec2 v = p - vec2(e.x);
    if (v.x < 0.0 && v.y < 0.0) {
      s = s_tl + atan(-v.y, -v.x) * rc.x;
    } else {
      s = p.x < p.y ? left : top;
    }
  }
  return vec2(s, total);
}

float dash_cov(float s, float total, vec3 pattern) {
  float nominal = pattern.x + pattern.y;
  float k = max(total, 0.001) / (max(floor(total / nominal + 0.5), 1.0) * nominal);
  float period = nominal * k;
  float d = pattern.x * k;
  float a = s + pattern.z * k - d / 2.0;
  float m = a - period * floor(a / period + 0.5);
  return clamp(d / 2.0 - abs(m) + 0.5, 0.0, 1.0);
}

vec4 kind_dashed_border(vec2 screen, vec2 centre, vec2 half_size) {
  float d = sd_rounded(screen - centre, half_size, radii);
  float s = max(params.z, 0.5);
  float bw = params.x;
  float ring = cover(d, s) - cover(d + bw, s);
  float t = clamp((screen.y - rect.y) / max(rect.w, 1.0), 0.0, 1.0);
  vec2 arc = ring_arc(screen - rect.xy, rect.zw, radii, bw);
  return mix(fill, border, t) * ring * dash_cov(arc.x, arc.y, uv.xyz);
}

vec4 kind_gradient_stop(vec2 screen, vec2 centre, vec2 half_size) {
  float d = sd_rounded(screen - centre, half_size, radii);
  float s = max(params.z, 0.5);
  float cov = cover(d, s);
  bool lower_open = params.x >= 1.5;
  bool upper_open = params.w >= 1.5;
  float t0 = lower_open ? params.x - 2.0 : params.x;
  float t1 = upper_open ? params.w - 2.0 : params.w;
  float t;
  if (uv.z > 0.0) {
    t = length((screen - rect.xy - uv.xy) / uv.zw);
  } else {
    t = 0.5 + dot(screen - centre, uv.xy);
  }
  if ((lower_open && t < t0) || (upper_open && t >= t1)) return vec4(0.0);
  float u = t1 <= t0 + 1e-6 ? (t >= t0 ? 1.0 : 0.0) : clamp((t - t0) / (t1 - t0), 0.0, 1.0);
  return mix(fill, border, u) * cov;
}

// Flat fills and plain glyph masks on a byte surface: what the CPU's byte
// blending makes of the same record.
bool byte_exact(float kind) {
  if (g.flags.y <= 0.5 || projection.z != 0.0) return false;
  if (kind == 0.0) return params.x == 0.0 && fill.a > 0.0 && fill.a < 1.0;
  if (kind == 2.0) return radii.w == 0.0 && radii.x == 0.0 && params.x == 0.0 && uv.z == 0.0 && params.w >= 0.0;
  return false;
}

#ifdef SUBPIXEL
vec4 fs_premul() {
#else
vec4 fs() {
#endif
  float kind = fragment_kind();
  if (kind == 8.0) return layer_composite(gl_FragCoord.xy + projection.xy);
  if (kind > 11.5) discard;
  vec2 screen = gl_FragCoord.xy + projection.xy;
  vec2 half_size = rect.zw / 2.0;
  vec2 centre = rect.xy + half_size;
  vec4 col;
  if (kind_is(kind, 0.0)) {
    col = kind_box(screen, centre, half_size);
  } else if (kind_is(kind, 1.0)) {
    col = kind_shadow(screen, centre, half_size);
  } else if (kind_is(kind, 2.0)) {
    col = kind_glyph(screen);
  } else if (kind_is(kind, 3.0)) {
    col = kind_inset_shadow(screen, centre, half_size);
  } else if (kind_is(kind, 4.0)) {
    col = kind_vertical_gradient(screen, centre, half_size);
  } else if (kind_is(kind, 5.0)) {
    col = fill * segment(screen, radii.xy, radii.zw, params.x, params.z > 0.5);
  } else if (kind_is(kind, 6.0)) {
    col = fill * triangle(screen, radii.xy, radii.zw, uv.xy, uint(round(params.x)));
  } else if (kind_is(kind, 7.0)) {
    col = kind_image(screen, centre, half_size);
  } else if (kind_is(kind, 10.0)) {
    col = kind_dashed_border(screen, centre, half_size);
  } else if (kind_is(kind, 11.0)) {
    col = kind_gradient_stop(screen, centre, half_size);
  } else {
    col = vec4(0.0);
  }
  precise vec4 source = col * clip_alpha_stops(screen, clip, fade, g.flags.zw);
  if (byte_exact(kind)) return round(clamp(source, 0.0, 1.0) * 255.0) / 255.0;
  return source;
}

#ifdef SUBPIXEL

// Each colour channel blends by its own coverage: the second output is
// what the destination keeps, per channel.
layout(location = 0, index = 0) out vec4 color;
layout(location = 0, index = 1) out vec4 blend;

void fs() {
  vec4 c = fs_premul();
  if (lcd_cov.w == 0.0) {
    color = c;
    blend = vec4(c.a);
    return;
  }
  float e = params.w;
  float mean = pow((lcd_cov.x + lcd_cov.y + lcd_cov.z) / 3.0, e);
  if (mean < 1e-5) {
    color = vec4(0.0);
    blend = vec4(0.0);
    return;
  }
  vec3 k = pow(lcd_cov.xyz, vec3(e)) / mean;
  color = vec4(c.rgb * k, c.a);
  blend = vec4(c.a * k, c.a);
}

void main() { fs(); }

#else

layout(location = 0) out vec4 out_colour;

void main() { out_colour = fs(); }

#endif

#endif
