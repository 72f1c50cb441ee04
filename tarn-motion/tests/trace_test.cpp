/*
 * Checks the exact text a MotionTrace hands to its sink. Each test collects lines in a Lines
 * object, drives the trace directly or through a Scene, then compares whole lines or searches them
 * for sections. The trace remembers what it has written, so the later expectations in a test
 * depend on the calls before them.
 */
#include "tarn-motion/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarn-motion/scene/scene.h"

namespace tarn {
namespace {

struct Lines {
  std::vector<std::string> lines;
  MotionTrace make(double fps = 60.0) {
    // The sink holds a pointer to this object, which must therefore stay in place and outlive the
    // trace. Each view is copied because the trace reuses its line buffer.
    return MotionTrace([this](std::string_view l) { lines.emplace_back(l); }, fps, 1.5f);
  }
};

FrameRecord record(NodeId id, float x) {
  FrameRecord r;
  r.owner = id;
  r.x = x;
  r.width = 10;
  r.height = 5;
  return r;
}

TEST(MotionTraceLines, FrameCountsAndTime) {
  Lines out;
  MotionTrace t = out.make();
  t.write_frame(1.0, {}, {}, {}, {});
  t.write_frame(1.05, {}, {}, {}, {});
  t.write_frame(1.051, {}, {}, {}, {});
  ASSERT_EQ(out.lines.size(), 3u);
  // At 60 fps a frame lasts about 16.67 ms. The first line counts 1, the 50 ms gap counts 3, and
  // the 1 ms gap rounds to 0 but is raised to 1.
  EXPECT_EQ(out.lines[0], "{\"t\":1000,\"n\":1,\"sc\":1.5}\n");
  EXPECT_EQ(out.lines[1], "{\"t\":1050,\"n\":3,\"sc\":1.5}\n");
  EXPECT_EQ(out.lines[2], "{\"t\":1051,\"n\":1,\"sc\":1.5}\n");
}

TEST(MotionTraceLines, ChannelsDeclareOnceAndGo) {
  Lines out;
  MotionTrace t = out.make();
  // A NaN is dropped before its channel is registered, so "lvl" below still gets id 1.
  t.sample("level", "level", std::nanf(""));
  t.sample("lvl", "level", 0.123456f);
  t.sample("lvl", "level", 0.123456f);
  t.write_frame(0, {}, {}, {}, {});
  EXPECT_EQ(out.lines.back(),
            "{\"t\":0,\"n\":1,\"sc\":1.5,\"cm\":[{\"id\":1,\"kind\":\"level\",\"name\":\"lvl\"}],"
            "\"c\":[[1,0.1235]]}\n");
  t.sample("lvl", "level", 0.123456f);
  t.write_frame(0.1, {}, {}, {}, {});
  EXPECT_EQ(out.lines.back().find("\"c\""), std::string::npos);
  t.set_owner("lvl", 4, "px");
  // With no current value the new owner has to wait: the channel is listed as gone once, and is
  // declared again only after the next sample.
  t.clear("lvl");
  t.write_frame(0.2, {}, {}, {}, {});
  EXPECT_NE(out.lines.back().find("\"cg\":[1]"), std::string::npos);
  t.write_frame(0.3, {}, {}, {}, {});
  EXPECT_EQ(out.lines.back().find("\"cg\""), std::string::npos);
  t.sample("lvl", "level", 2);
  t.write_frame(0.4, {}, {}, {}, {});
  EXPECT_NE(out.lines.back().find(
                "{\"id\":1,\"kind\":\"level\",\"name\":\"lvl\",\"owner\":4,\"unit\":\"px\"}"),
            std::string::npos);
  EXPECT_DEATH(t.sample("x", "speed", 1), "unknown trace channel kind");
}

TEST(MotionTraceLines, NodesGeometryAndEscapes) {
  Lines out;
  MotionTrace t = out.make();
  const FrameRecord first[] = {record(42, 3.0f)};
  t.write_frame(0, first, {}, {}, {});
  EXPECT_NE(out.lines.back().find("\"m\":[{\"id\":1,\"cls\":\"\",\"nm\":\"42\",\"host\":\"\"}]"),
            std::string::npos);
  EXPECT_NE(out.lines.back().find("\"e\":[[1,3,0,10,5,1,0,0]]"), std::string::npos);
  // At two decimals 3.004 rounds to 3, so neither geometry nor descriptor is written again.
  const FrameRecord nudged[] = {record(42, 3.004f)};
  t.write_frame(0.1, nudged, {}, {}, {});
  EXPECT_EQ(out.lines.back().find("\"e\""), std::string::npos);
  EXPECT_EQ(out.lines.back().find("\"m\""), std::string::npos);

  t.set_label(42, std::pair<std::string, std::string>{"a\"b\\c\td", "h"});
  const MotionEvent events[] = {TokenDone{false, 0, 7, 42}, TrackSettled{10, 0, 0, 42}};
  const ChangeRecord changes[] = {{42, 4, 0.25f}};
  const NodeId removed[] = {42};
  t.write_frame(0.2, nudged, events, changes, removed);
  const std::string& l = out.lines.back();
  EXPECT_NE(l.find("\"ev\":[\"completed #7 (replaced)\",\"settled 42:10\"]"), std::string::npos);
  EXPECT_NE(l.find("\"ai\":[[1,3,0,10,5,4,250]]"), std::string::npos);
  EXPECT_NE(l.find("\"cls\":\"a\\\"b\\\\c\\u0009d\""), std::string::npos);
  EXPECT_NE(l.find("\"g\":[1]"), std::string::npos);
}

TEST(MotionTraceLines, SceneStepWritesTheTrace) {
  Lines out;
  Scene s;
  // The scene is declared after `out`, so it is destroyed first and the sink's target outlives it.
  s.attach_trace(std::make_unique<MotionTrace>(out.make()));
  MountDesc d;
  d.frame = {0, 0, 20, 20};
  s.mount(1, d, false, 0);
  s.set_trace_name(1, "card");
  s.animate_scalar(1, prop::kOpacity, ValueKind::Fraction, 0.5f, 0.3f, 0);
  s.step();
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_NE(out.lines[0].find("\"nm\":\"card\""), std::string::npos);
  EXPECT_NE(out.lines[0].find("\"ai\":[[1,0,0,20,20,4,300]]"), std::string::npos);
}

}  // namespace
}  // namespace tarn
