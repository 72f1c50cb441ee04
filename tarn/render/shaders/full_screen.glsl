// One triangle over the whole target, for the passes that read a texel
// per pixel: it covers (-1, -1) to (1, 1) of clip space.

#ifdef TARN_VERTEX

void vs() {
  int v = gl_VertexIndex;
  gl_Position = vec4(2.0 * float((v * 2) & 2) - 1.0, 2.0 * float(v & 2) - 1.0, 0.0, 1.0);
}

void main() { vs(); }

#endif
