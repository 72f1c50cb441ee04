// Clip maths: how much of a pixel an instance's clip lets through, and the
// rounded-box distance every shape of the uber shader uses. Positions are
// pixel centres in absolute window device pixels, also inside layers.

const float CONTINUOUS_K = 1.52866483;

float ramp(float d, float fade) {
  if (fade == 0.0) return clamp(d + 0.5, 0.0, 1.0);
  float x = clamp(d / abs(fade), 0.0, 1.0);
  if (fade < 0.0) return x;
  return x * x * (3.0 - 2.0 * x);
}

float ramp_stops(float d, float fade, vec4 ts, vec4 ys) {
  if (fade == 0.0) return clamp(d + 0.5, 0.0, 1.0);
  float w = abs(fade);
  if (d >= w) return 1.0;
  if (d <= 0.0) return 0.0;
  float x = d / w;
  float previous_t = 0.0;
  float previous_y = 0.0;
  for (int k = 0; k < 4; ++k) {
    if (x <= ts[k]) {
      float span = ts[k] - previous_t;
      if (span <= 1e-6) return ys[k];
      return mix(previous_y, ys[k], (x - previous_t) / span);
    }
    previous_t = ts[k];
    previous_y = ys[k];
  }
  return 1.0;
}

vec4 unpack_clip_radii(uint w) {
  if (w == 0u) return vec4(0.0);
  if ((w & 0x60000000u) != 0x60000000u) return vec4(uintBitsToFloat(w));
  float step = (w & 0x10000000u) != 0u ? 2.0 : 0.5;
  float sign_of = (w & 0x80000000u) != 0u ? -1.0 : 1.0;
  return vec4(float(w & 127u), float((w >> 7) & 127u), float((w >> 14) & 127u),
              float((w >> 21) & 127u)) * step * sign_of;
}

float sd_continuous(vec2 p, vec2 half_size, float r) {
  float e = CONTINUOUS_K * r;
  vec2 q = half_size - abs(p);
  vec2 v = vec2(e) - q;
  if (v.x <= 0.0 || v.y <= 0.0) return max(-q.x, -q.y);
  float u = atan(v.y, v.x) * (4.0 / 3.14159265) - 1.0;
  float u2 = u * u;
  float g = 1.14602295 + u2 * (-0.37573161 + u2 * (0.30796609 - 0.07724354 * u2));
  return length(v) - e * g;
}

// Radii top-left, top-right, bottom-right, bottom-left, y down; a negative
// radius is a continuous corner.
float sd_rounded(vec2 p, vec2 half_size, vec4 radii) {
  float r;
  if (p.x > 0.0 && p.y > 0.0) {
    r = radii.z;
  } else if (p.x > 0.0) {
    r = radii.y;
  } else if (p.y > 0.0) {
    r = radii.w;
  } else {
    r = radii.x;
  }
  float shorter = min(half_size.x, half_size.y);
  if (r < 0.0) return sd_continuous(p, half_size, min(-r, shorter));
  r = min(r, shorter);
  vec2 q = abs(p) - half_size + vec2(r);
  return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;
}

// One edge of the clip: its fade starts `offset`/127 of its width outside
// the hard edge, which still cuts it; 127 draws the edge hard.
float clip_edge(float hard, float fade, uint offset, bool stops, vec4 ts, vec4 ys) {
  if (offset >= 127u) return ramp(hard, 0.0);
  if (offset >= 1u) {
    float start = hard + (float(offset) / 127.0) * abs(fade);
    float soft = stops ? ramp_stops(start, fade, ts, ys) : ramp(start, fade);
    return min(ramp(hard, 0.0), soft);
  }
  return stops ? ramp_stops(hard, fade, ts, ys) : ramp(hard, fade);
}

float clip_alpha_stops(vec2 p, vec4 c, uvec4 packed_fade, vec2 stops) {
  vec2 lt = unpackHalf2x16(packed_fade.x);
  vec2 rb = unpackHalf2x16(packed_fade.y);
  vec4 f = vec4(lt.x, lt.y, rb.x, rb.y);
  vec4 hard = vec4(p.x - c.x, p.y - c.y, c.z - p.x, c.w - p.y);
  float alpha = 1.0;
  if (packed_fade.z == 0u) {
    alpha = ramp(hard.x, f.x) * ramp(hard.y, f.y) * ramp(hard.z, f.z) * ramp(hard.w, f.w);
  } else {
    bool any_stops = (packed_fade.z & 0x80808080u) != 0u;
    vec4 ts = vec4(1.0);
    vec4 ys = vec4(1.0);
    if (any_stops) {
      uint lo = uint(round(stops.x));
      uint hi = uint(round(stops.y));
      ts = vec4(float(lo & 255u), float((lo >> 16) & 255u), float((hi >> 8) & 255u), 200.0) / 200.0;
      ys = vec4(float((lo >> 8) & 255u), float(hi & 255u), float((hi >> 16) & 255u), 200.0) / 200.0;
    }
    for (int k = 0; k < 4; ++k) {
      uint byte_k = (packed_fade.z >> (8 * k)) & 255u;
      alpha *= clip_edge(hard[k], f[k], byte_k & 127u, (byte_k & 128u) != 0u, ts, ys);
    }
  }
  if (packed_fade.w != 0u) {
    vec2 half_size = vec2(c.z - c.x, c.w - c.y) / 2.0;
    alpha *= clamp(0.5 - sd_rounded(p - c.xy - half_size, half_size, unpack_clip_radii(packed_fade.w)),
                   0.0, 1.0);
  }
  return alpha;
}

float clip_alpha(vec2 p, vec4 c, uvec4 packed_fade) {
  return clip_alpha_stops(p, c, packed_fade, vec2(0.0));
}
