#pragma once

#include <string>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-motion/segment.h"

namespace tarn {

// Points, (x, y, width, height).
struct FlightRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  friend bool operator==(const FlightRect&, const FlightRect&) = default;
};

// One active flight, started by the motion glue.
struct TextFlight {
  std::string source_path;
  std::string destination_path;
  // The old text as it was last drawn.
  std::vector<Instance> source_instances;
  // The progress towards the destination: the track's displacement from
  // `goal`.
  MotionSegment progress;
  float goal = 1.0f;
  FlightRect source;
  Vec4 source_clip = kUnboundedClip;  // edges, points
  float source_scale = 1.0f;          // the device scale the source was drawn at
  double start_time = 0.0;

  // Written every frame.
  FlightRect destination;
  FlightRect current;
  Vec4 current_clip = kUnboundedClip;
  float source_alpha = 1.0f;
  float destination_alpha = 0.0f;
};

}  // namespace tarn
