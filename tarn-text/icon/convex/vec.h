#pragma once

#include "tarn-text/icon/path.h"

// Vector arithmetic on points, shared by the mesh builders. Written out
// term by term so that every builder rounds the same way.
namespace tarn::icon::convex {

inline Point add(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
inline Point sub(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
inline Point mul(Point a, float s) {
  return {a.x * s, a.y * s};
}
inline float dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}
inline float cross(Point a, Point b) {
  return a.x * b.y - a.y * b.x;
}
inline float len2(Point a) {
  return dot(a, a);
}

}  // namespace tarn::icon::convex
