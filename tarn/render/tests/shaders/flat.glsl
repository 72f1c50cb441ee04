// The test blob set's fragment: one flat colour over the target, so a
// picture says that the pipeline drew, whichever program it was built from.

#ifdef TARN_FRAGMENT

layout(location = 0) out vec4 out_colour;

void fs() { out_colour = vec4(0.25, 0.5, 0.75, 1.0); }

void main() { fs(); }

#endif
