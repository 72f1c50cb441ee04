// One video node: the node's rectangle as a four-vertex strip; each
// fragment finds its texel in the placed picture, undoes the picture's
// turn, converts YUV or RGB to linear light and takes the node's rounded
// corners, the clip's fades and rounded clip, and the opacity. The output
// is premultiplied. Uses ramp, sd_rounded and unpack_clip_radii of the clip
// maths.

layout(std140, set = 0, binding = 0) uniform Uniforms {
  vec4 viewport;
  vec4 node;
  vec4 image;
  vec4 radii;
  vec4 clip;
  uvec4 fade;
  vec4 color;
  vec4 sampling;
  vec4 orient;
} u;

#ifdef TARN_VERTEX

void vs() {
  vec2 corner = vec2(float(gl_VertexIndex & 1), float(gl_VertexIndex >> 1));
  vec2 p = u.node.xy + corner * u.node.zw;
  vec2 local = p - u.viewport.zw;
  gl_Position = vec4(local.x / u.viewport.x * 2.0 - 1.0, 1.0 - local.y / u.viewport.y * 2.0, 0.0,
                     1.0);
}

void main() { vs(); }

#endif

#ifdef TARN_FRAGMENT

layout(set = 0, binding = 1) uniform texture2D plane0;
layout(set = 0, binding = 2) uniform texture2D plane1;
layout(set = 0, binding = 3) uniform sampler filtering;

layout(location = 0) out vec4 out_color;

vec3 linear(vec3 v) {
  vec3 x = clamp(v, 0.0, 1.0);
  if (u.color.z > 1.5) return x;
  vec3 result;
  for (int k = 0; k < 3; ++k) {
    if (u.color.z < 0.5) {
      result[k] = x[k] <= 0.04045 ? x[k] / 12.92 : pow((x[k] + 0.055) / 1.055, 2.4);
    } else {
      result[k] = x[k] < 0.081 ? x[k] / 4.5 : pow((x[k] + 0.099) / 1.099, 1.0 / 0.45);
    }
  }
  return result;
}

vec4 convert(vec4 a, vec2 chroma) {
  if (u.color.x < 0.5) return vec4(linear(a.rgb) * a.a, a.a);
  float y = a.r;
  vec2 c = chroma - vec2(128.0 / 255.0);
  if (u.color.x < 1.5) {
    y = (y - 16.0 / 255.0) * (255.0 / 219.0);
    c = c * (255.0 / 224.0);
  }
  float kr = u.color.y > 0.5 ? 0.2126 : 0.299;
  float kb = u.color.y > 0.5 ? 0.0722 : 0.114;
  float r = y + 2.0 * (1.0 - kr) * c.y;
  float b = y + 2.0 * (1.0 - kb) * c.x;
  float g = (y - kr * r - kb * b) / (1.0 - kr - kb);
  return vec4(linear(vec3(r, g, b)), 1.0);
}

// The clip's four edges: plain fades, or per edge a stop-tagged or offset
// fade as the display list packs them.
float edge_fades(vec2 p) {
  vec4 hard = vec4(p.x - u.clip.x, p.y - u.clip.y, u.clip.z - p.x, u.clip.w - p.y);
  vec2 lt = unpackHalf2x16(u.fade.x);
  vec2 rb = unpackHalf2x16(u.fade.y);
  vec4 w = vec4(lt.x, lt.y, rb.x, rb.y);
  if (u.fade.z == 0u) return ramp(hard.x, w.x) * ramp(hard.y, w.y) * ramp(hard.z, w.z) *
                             ramp(hard.w, w.w);
  float product = 1.0;
  for (int e = 0; e < 4; ++e) {
    uint raw = (u.fade.z >> (8 * e)) & 255u;
    uint off = raw & 127u;
    float fw = (raw & 128u) != 0u ? -abs(w[e]) : w[e];
    float a;
    if (off >= 127u) {
      a = ramp(hard[e], 0.0);
    } else if (off > 0u) {
      a = min(ramp(hard[e], 0.0), ramp(hard[e] + float(off) / 127.0 * abs(fw), fw));
    } else {
      a = ramp(hard[e], fw);
    }
    product *= a;
  }
  return product;
}

void fs() {
  vec2 p = gl_FragCoord.xy + u.viewport.zw;
  vec2 local = p - u.image.xy;
  vec2 place = local / u.image.zw;
  if (place.x < 0.0 || place.y < 0.0 || place.x >= 1.0 || place.y >= 1.0) discard;
  mat2 m = mat2(u.orient.x, u.orient.z, u.orient.y, u.orient.w);
  vec2 size = vec2(abs(u.orient.x) * u.image.z + abs(u.orient.y) * u.image.w,
                   abs(u.orient.z) * u.image.z + abs(u.orient.w) * u.image.w);
  vec2 buffer_at = m * (local - u.image.zw / 2.0) + size / 2.0;
  vec2 uv = buffer_at / size;
  vec4 colour;
  if (u.sampling.x > 0.5) {
    ivec2 texel = ivec2(floor(buffer_at));
    colour = convert(texelFetch(plane0, texel, 0), texelFetch(plane1, texel / 2, 0).rg);
  } else {
    vec2 ratio = u.sampling.yz / size;
    ivec2 taps = clamp(ivec2(ceil(ratio)), ivec2(1), ivec2(8));
    colour = vec4(0.0);
    for (int y = 0; y < taps.y; ++y) {
      for (int x = 0; x < taps.x; ++x) {
        vec2 o = ((vec2(x, y) + 0.5) / vec2(taps) - 0.5) / size;
        colour += convert(textureLod(sampler2D(plane0, filtering), uv + o, 0.0),
                          textureLod(sampler2D(plane1, filtering), uv + o, 0.0).rg);
      }
    }
    colour /= float(taps.x * taps.y);
  }
  vec2 half_node = u.node.zw / 2.0;
  float coverage = clamp(0.5 - sd_rounded(p - u.node.xy - half_node, half_node, u.radii), 0.0, 1.0);
  float mask = 1.0;
  if (u.fade.w != 0u) {
    vec2 h = (u.clip.zw - u.clip.xy) / 2.0;
    mask = clamp(0.5 - sd_rounded(p - u.clip.xy - h, h, unpack_clip_radii(u.fade.w)), 0.0, 1.0);
  }
  out_color = colour * (coverage * edge_fades(p) * mask * u.color.w);
}

void main() { fs(); }

#endif
