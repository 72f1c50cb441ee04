// A backdrop blur record drawn from the pyramid's finest level, inside its
// rounded rect and clip, into whichever target is being drawn.

layout(set = 0, binding = 0) uniform Globals {
  vec2 viewport;
  vec2 pad;
  vec4 flags;
} g;
layout(set = 0, binding = 3) uniform Projection {
  vec4 projection;
};

#ifdef TARN_VERTEX

layout(location = 0) in vec4 rect;
layout(location = 1) in vec4 radii;
layout(location = 2) in vec4 fill;
layout(location = 6) in vec4 clip;
layout(location = 7) in uvec4 fade;

layout(location = 0) flat out vec4 out_rect;
layout(location = 1) flat out vec4 out_radii;
layout(location = 2) flat out float out_alpha;
layout(location = 3) flat out vec4 out_clip;
layout(location = 4) flat out uvec4 out_fade;

void vs() {
  vec2 corner = vec2(float(gl_VertexIndex & 1), float(gl_VertexIndex >> 1));
  vec2 p = rect.xy - 1.0 + corner * (rect.zw + 2.0);
  vec2 size = projection.z > 0.0 ? projection.zw : g.viewport;
  vec2 local = p - projection.xy;
  gl_Position = vec4(local.x / size.x * 2.0 - 1.0, 1.0 - local.y / size.y * 2.0, 0.0, 1.0);
  out_rect = rect;
  out_radii = radii;
  out_alpha = fill.a;
  out_clip = clip;
  out_fade = fade;
}

void main() { vs(); }

#endif

#ifdef TARN_FRAGMENT

layout(set = 1, binding = 0) uniform texture2D blurred;
layout(set = 1, binding = 1) uniform sampler smp;
layout(set = 1, binding = 2) uniform Level {
  vec4 w;
  vec4 region;
  vec4 map;
  vec4 place;
} u;

layout(location = 0) flat in vec4 rect;
layout(location = 1) flat in vec4 radii;
layout(location = 2) flat in float alpha;
layout(location = 3) flat in vec4 clip;
layout(location = 4) flat in uvec4 fade;

layout(location = 0) out vec4 out_colour;

vec4 fs() {
  vec2 screen = gl_FragCoord.xy + projection.xy;
  vec2 half_size = rect.zw / 2.0;
  float d = sd_rounded(screen - (rect.xy + half_size), half_size, radii);
  float coverage = clamp(0.5 - d, 0.0, 1.0) * clip_alpha_stops(screen, clip, fade, g.flags.zw) * alpha;
  vec4 colour = textureLod(sampler2D(blurred, smp), (screen - u.place.xy) / u.place.zw, 0.0);
  return colour * coverage;
}

void main() { out_colour = fs(); }

#endif
