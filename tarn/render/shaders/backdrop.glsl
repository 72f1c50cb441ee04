// The backdrop blur pyramid: a 13-tap filter down to half size per level,
// then 9-tap tents back up, each blended with the finer level by w.x.
// Every tap is held inside the copied region, so the region's border
// repeats rather than reaching further out.

#ifdef TARN_VERTEX

layout(location = 0) out vec2 out_uv;

void vs() {
  int v = gl_VertexIndex;
  vec2 p = vec2(float((v * 2) & 2), float(v & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
  out_uv = vec2(p.x, 1.0 - p.y);
}

void main() { vs(); }

#endif

#ifdef TARN_FRAGMENT

layout(set = 0, binding = 0) uniform texture2D src;
layout(set = 0, binding = 1) uniform texture2D fine;
layout(set = 0, binding = 2) uniform sampler smp;
layout(set = 0, binding = 3) uniform Level {
  vec4 w;
  // The region's bounds in the source's uv.
  vec4 region;
  // Source uv = target uv * xy + zw.
  vec4 map;
  vec4 place;
} u;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_colour;

vec4 s(vec2 uv) { return textureLod(sampler2D(src, smp), clamp(uv, u.region.xy, u.region.zw), 0.0); }

vec4 fs_down() {
  vec2 t = 1.0 / vec2(textureSize(src, 0));
  vec2 uv = in_uv * u.map.xy + u.map.zw;
  vec4 a = s(uv + vec2(-2, -2) * t), b = s(uv + vec2(0, -2) * t), c = s(uv + vec2(2, -2) * t);
  vec4 d = s(uv + vec2(-1, -1) * t), e = s(uv + vec2(1, -1) * t);
  vec4 f = s(uv + vec2(-2, 0) * t), g = s(uv), h = s(uv + vec2(2, 0) * t);
  vec4 i = s(uv + vec2(-1, 1) * t), j = s(uv + vec2(1, 1) * t);
  vec4 k = s(uv + vec2(-2, 2) * t), l = s(uv + vec2(0, 2) * t), m = s(uv + vec2(2, 2) * t);
  return (d + e + i + j) * 0.125 + (a + b + g + f) * 0.03125 + (b + c + h + g) * 0.03125 +
         (f + g + l + k) * 0.03125 + (g + h + m + l) * 0.03125;
}

vec4 fs_up() {
  vec2 t = 1.0 / vec2(textureSize(src, 0));
  vec2 uv = in_uv * u.map.xy + u.map.zw;
  vec4 c = (4.0 * s(uv) +
            2.0 * (s(uv + vec2(t.x, 0.0)) + s(uv - vec2(t.x, 0.0)) + s(uv + vec2(0.0, t.y)) +
                   s(uv - vec2(0.0, t.y))) +
            s(uv + t) + s(uv - t) + s(uv + vec2(t.x, -t.y)) + s(uv + vec2(-t.x, t.y))) /
           16.0;
  vec4 f = textureLod(sampler2D(fine, smp), clamp(uv, u.region.xy, u.region.zw), 0.0);
  return f + (c - f) * u.w.x;
}

#ifdef BACKDROP_UP
void main() { out_colour = fs_up(); }
#else
void main() { out_colour = fs_down(); }
#endif

#endif
