// The straight-alpha conversion: one triangle over the frame, each pixel
// the premultiplied composition's texel divided by its alpha. A texel
// with no alpha is transparent black whatever its colour holds.

#ifdef TARN_FRAGMENT

layout(set = 0, binding = 0) uniform texture2D source;

layout(location = 0) out vec4 out_colour;

void fs() {
  vec4 texel = texelFetch(source, ivec2(gl_FragCoord.xy), 0);
  // Not clamped: the division is the whole conversion.
  out_colour = texel.a > 0.0 ? vec4(texel.rgb / texel.a, texel.a) : vec4(0.0);
}

void main() { fs(); }

#endif
