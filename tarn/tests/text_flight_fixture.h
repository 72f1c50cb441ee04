// A flight of old text towards a text node, as the motion glue starts one.
#pragma once

#include <string>
#include <utility>

#include "tarn/runtime/paint/records/text_flight.h"

namespace tarn::test {

// From (200, 200), 60 × 16, towards the node at `destination`, started at
// motion time `now` and flying 50 ms.
inline TextFlight flight_to(std::string destination, double now) {
  TextFlight flight;
  flight.destination_path = std::move(destination);
  flight.source = {200, 200, 60, 16};
  Instance old;
  old.rect = {200, 200, 60, 16};
  old.fill = {1, 1, 1, 1};
  flight.source_instances = {old};
  flight.progress.kind = SegmentKind::Decay;
  flight.progress.start = now;
  flight.progress.end = now + 0.05;
  flight.progress.c0 = -1.0f;
  flight.progress.c1 = 20.0f;
  return flight;
}

}  // namespace tarn::test
