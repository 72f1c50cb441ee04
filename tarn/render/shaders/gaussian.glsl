// The layer blur: one triangle over the target; the fragment is a
// Gaussian pass along one axis, an exact area prefilter down to a reduced
// size, or the upsample back. Texels beyond the used size read as
// transparent, whatever a pooled target holds there.

#ifdef GAUSSIAN_MODE
// A precompiled variant carries its constants in its program.
const int MODE = GAUSSIAN_MODE;
const bool ADDITIVE = GAUSSIAN_ADDITIVE;
#else
layout(constant_id = 0) const int MODE = 0;
layout(constant_id = 1) const bool ADDITIVE = false;
#endif

#ifdef TARN_FRAGMENT

layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) uniform sampler linear_taps;
layout(set = 0, binding = 2) uniform Uniforms {
  // Source size in texels, the pass kind, the tap entries in use.
  vec4 config;
  vec4 mapping;
  // Entry 0: the centre's weight in y; then each pair's offset and weight.
  vec4 taps[128];
} u;

layout(location = 0) out vec4 out_colour;

vec4 bounded_load(ivec2 p) {
  if (p.x < 0 || p.y < 0 || float(p.x) >= u.config.x || float(p.y) >= u.config.y) return vec4(0.0);
  vec4 c = texelFetch(source, p, 0);
  return ADDITIVE ? clamp(c, 0.0, 1.0) : c;
}

// Bilinear at p in source texels (centres at i + 0.5), zero outside.
vec4 sample_zero(vec2 p) {
  if (ADDITIVE) {
    // Each texel is saturated before it is interpolated.
    vec2 q = p - 0.5;
    vec2 base_texel = floor(q);
    vec2 f = q - base_texel;
    ivec2 t = ivec2(base_texel);
    vec4 top = mix(bounded_load(t), bounded_load(t + ivec2(1, 0)), f.x);
    vec4 bottom = mix(bounded_load(t + ivec2(0, 1)), bounded_load(t + ivec2(1, 1)), f.x);
    return mix(top, bottom, f.y);
  }
  vec2 edge = clamp(p + 0.5, 0.0, 1.0) * clamp(u.config.xy + 0.5 - p, 0.0, 1.0);
  vec2 size = vec2(textureSize(source, 0));
  vec2 at = clamp(p, vec2(0.5), max(u.config.xy - 0.5, vec2(0.5)));
  return textureLod(sampler2D(source, linear_taps), at / size, 0.0) * edge.x * edge.y;
}

vec4 area_prefilter(vec2 p) {
  vec2 lo = (p - 0.5) * u.mapping.xy;
  vec2 hi = (p + 0.5) * u.mapping.xy;
  vec4 sum = vec4(0.0);
  for (int y = int(floor(lo.y)); y < int(ceil(hi.y)); ++y) {
    float wy = max(0.0, min(hi.y, float(y + 1)) - max(lo.y, float(y)));
    for (int x = int(floor(lo.x)); x < int(ceil(hi.x)); ++x) {
      float wx = max(0.0, min(hi.x, float(x + 1)) - max(lo.x, float(x)));
      sum += bounded_load(ivec2(x, y)) * wx * wy;
    }
  }
  return sum / (u.mapping.x * u.mapping.y);
}

vec4 gaussian(vec2 p) {
  vec2 axis = u.config.z > 0.5 ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  vec4 colour = sample_zero(p) * u.taps[0].y;
  int count = int(u.config.w);
  for (int t = 1; t < count && t < 128; ++t)
    colour += (sample_zero(p + axis * u.taps[t].x) + sample_zero(p - axis * u.taps[t].x)) * u.taps[t].y;
  return colour;
}

vec4 fs() {
  vec2 p = gl_FragCoord.xy;
  if (MODE == 2) return area_prefilter(p);
  if (MODE == 3) return sample_zero(p * u.mapping.xy);
  return gaussian(p);
}

void main() { out_colour = fs(); }

#endif
