#pragma once

#include <cstdint>
#include <vector>

#include "tarn-text/icon/path.h"

// Triangle meshes whose vertices carry coverage attributes, drawn by the
// mesh coverage rasterisers.
namespace tarn::icon {

struct StrokeMesh {
  std::vector<Point> points;
  std::vector<float> coverages;
  std::vector<uint64_t> indices;
};

struct CurveVertex {
  float u, v, d0, d1, x, y;
};

struct CurveMesh {
  std::vector<CurveVertex> vertices;
  std::vector<uint64_t> indices;
};

struct HairlineAttr {
  uint8_t kind;  // 0 straight (a = coverage), 1 quadratic (u, v), 2 conic (k, l, m)
  float a, b, c;
};

struct HairlineMesh {
  std::vector<Point> points;
  std::vector<HairlineAttr> attrs;
  std::vector<uint64_t> indices;
};

}  // namespace tarn::icon
