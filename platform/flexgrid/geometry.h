#pragma once

namespace flexgrid {

template <class T>
struct Size {
  T width{};
  T height{};
  bool operator==(const Size&) const = default;
};

template <class T>
struct Point {
  T x{};
  T y{};
  bool operator==(const Point&) const = default;
};

// One value per side, in the order left, right, top, bottom.
template <class T>
struct Rect {
  T left{};
  T right{};
  T top{};
  T bottom{};
  bool operator==(const Rect&) const = default;
};

// A start and an end along one axis (grid lines, margins of an axis).
template <class T>
struct Line {
  T start{};
  T end{};
  bool operator==(const Line&) const = default;
};

}  // namespace flexgrid
