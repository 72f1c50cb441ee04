#pragma once

// The committed text dumps of paint fixtures: a line per record with every
// field, compared against tarn/tests/paint/instances/.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "morvex_paths.h"
#include "tarn-core/instance.h"
#include "tarn/runtime/paint/display_list.h"

namespace tarn::dumps {

inline std::string dump_vec(const Vec4& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.6g %.6g %.6g %.6g)", v.x, v.y, v.z, v.w);
  return text;
}

// A line per record, every field, the fade words in hex.
inline std::string dump(const std::vector<Instance>& list) {
  std::string out;
  for (const Instance& r : list) {
    char fade[64];
    std::snprintf(fade, sizeof fade, "(%08x %08x %08x %08x)", r.fade.x, r.fade.y, r.fade.z,
                  r.fade.w);
    out += "kind " + std::to_string(static_cast<int>(r.params.y)) + " rect " + dump_vec(r.rect) +
           " radii " + dump_vec(r.radii) + " fill " + dump_vec(r.fill) + " border " +
           dump_vec(r.border) + " params " + dump_vec(r.params) + " uv " + dump_vec(r.uv) +
           " clip " + dump_vec(r.clip) + " fade " + fade + "\n";
  }
  return out;
}

// Compares with the committed dump; the dump made is left in the build
// tree beside it for review.
inline void expect_dump(const std::string& name, const std::string& made) {
  const std::filesystem::path out = std::filesystem::path(MORVEX_BINARY_DIR) / "paint_dumps";
  std::filesystem::create_directories(out);
  std::ofstream(out / (name + ".txt")) << made;
  std::ifstream in(std::filesystem::path(MORVEX_SOURCE_DIR) / "tarn/tests/paint/instances" /
                   (name + ".txt"));
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), made) << name;
}

// Each fixture drawn into a linear frame and into one that stores
// sRGB-encoded colours.
template <class Paint>
std::string both_frames(Paint paint) {
  std::string out;
  for (bool encode : {false, true}) {
    out += encode ? "srgb\n" : "linear\n";
    DisplayList list;
    paint(list, encode);
    out += dump(list.instances);
  }
  return out;
}

}  // namespace tarn::dumps
