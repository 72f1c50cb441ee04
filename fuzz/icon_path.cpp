// SVG path data from icon markup: parsed, then filled by the analytic
// rasteriser and the general area fill.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tarn-text/icon/analytic_coverage/rasterize.h"
#include "tarn-text/icon/path.h"
#include "tarn-text/icon/svg_path.h"

// Parses the input bytes as path data, replays the segments in order on one PathBuilder and, when
// finish() yields a path, rasterises it twice into the same 32 by 32 byte mask, first non-zero and
// then even-odd. When finish() yields nothing, neither fill runs. No result is compared with
// anything, so an input counts as bad when a call crashes or hangs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn::icon;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<PathSegment> segments = parse_icon_path_attr(text);
  PathBuilder builder(0.25f, true);
  for (const PathSegment& s : segments) {
    switch (s.tag) {
      case PathSegment::Tag::MoveTo:
        builder.move_to({s.v[0], s.v[1]});
        break;
      case PathSegment::Tag::LineTo:
        builder.line_to({s.v[0], s.v[1]});
        break;
      case PathSegment::Tag::QuadTo:
        builder.quad_to({s.v[0], s.v[1]}, {s.v[2], s.v[3]});
        break;
      case PathSegment::Tag::CubicTo:
        builder.cubic_to({s.v[0], s.v[1]}, {s.v[2], s.v[3]}, {s.v[4], s.v[5]});
        break;
      case PathSegment::Tag::ConicTo:
        // A conic keeps its scalar in v[0], so its points start at v[1], not at v[0] as in the
        // other tags.
        builder.conic_to({s.v[1], s.v[2]}, {s.v[3], s.v[4]}, s.v[0]);
        break;
      case PathSegment::Tag::Close:
        builder.close();
        break;
    }
  }
  if (auto path = builder.finish()) {
    std::vector<uint8_t> mask(32 * 32);
    tarn::icon::analytic_coverage::rasterize_path(*path, tarn::icon::FillRule::NonZero, 32, 32, mask);
    tarn::icon::analytic_coverage::rasterize_path(*path, tarn::icon::FillRule::EvenOdd, 32, 32, mask);
  }
  return 0;
}
