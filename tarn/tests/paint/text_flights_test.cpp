#include "tarn/runtime/paint/text_flights.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn {
namespace {

Instance glyph(float page) {
  Instance r;
  r.params = Vec4{0, static_cast<float>(InstanceKind::Glyph), page, 1};
  return r;
}

TEST(TextFlightProgress, LinearCrossFadeAndTrack) {
  TextFlight flight;
  flight.start_time = 2.0;
  EXPECT_EQ(text_flight_progress(flight, 1.0, true), 0.0f);
  EXPECT_FLOAT_EQ(text_flight_progress(flight, 2.075, true), 0.5f);
  EXPECT_EQ(text_flight_progress(flight, 3.0, true), 1.0f);

  EXPECT_EQ(text_flight_progress(flight, 2.0, false), 1.0f);
  flight.progress.kind = SegmentKind::Decay;
  flight.progress.start = 2.0;
  flight.progress.end = 4.0;
  flight.progress.c0 = -1.0f;
  flight.progress.c1 = 1.0f;
  EXPECT_EQ(text_flight_progress(flight, 2.0, false), 0.0f);
  EXPECT_NEAR(text_flight_progress(flight, 3.0, false), 1.0f - std::exp(-1.0f), 1e-6);
  EXPECT_EQ(text_flight_progress(flight, 4.0, false), 1.0f);
  flight.goal = 1.5f;
  EXPECT_EQ(text_flight_progress(flight, 3.0, false), 1.0f);
}

TEST(RemapInstance, MovesScalesFadesAndClips) {
  Instance box;
  box.rect = Vec4{20, 40, 10, 6};
  box.fill = Vec4{0.5f, 0.5f, 0.5f, 0.5f};
  const Instance out =
      remap_instance(box, FlightPlacement{10, 20, 50}, FlightPlacement{30, 60, 100}, 2.0f, 0.5f,
                     Vec4{0, 0, 200, 100}, {0, 0, 0, 0});
  EXPECT_EQ(out.rect, (Vec4{60, 120, 20, 12}));
  EXPECT_EQ(out.uv, (Vec4{0, 0, 10, 6}));
  EXPECT_EQ(out.fill, (Vec4{0.25f, 0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(out.clip, (Vec4{0, 0, 400, 200}));

  Instance g = glyph(0);
  g.rect = Vec4{20, 40, 8, 8};
  g.radii = Vec4{22, 42, 0, 3};
  const Instance moved =
      remap_instance(g, FlightPlacement{10, 20, 50}, FlightPlacement{30, 60, 100}, 2.0f, 1.0f,
                     kUnboundedClip, {0, 0, 0, 0});
  EXPECT_EQ(moved.radii, (Vec4{64, 124, 0, 6}));
  EXPECT_EQ(moved.uv, g.uv);

  const Instance narrow = remap_instance(box, FlightPlacement{0, 0, 0}, FlightPlacement{0, 0, 1},
                                         1.0f, 1.0f, kUnboundedClip, {0, 0, 0, 0});
  EXPECT_EQ(narrow.rect.z, 1000.0f);
}

TEST(TextFlightPages, ThePagesOldGlyphsSample) {
  std::vector<TextFlight> flights(2);
  flights[0].source_instances = {glyph(3), glyph(0), Instance{}};
  flights[1].source_instances = {glyph(3), glyph(70)};
  EXPECT_EQ(text_flight_pages(flights), (std::vector<std::uint32_t>{0, 3, 70}));
  EXPECT_TRUE(text_flight_pages({}).empty());
}

}  // namespace
}  // namespace tarn
