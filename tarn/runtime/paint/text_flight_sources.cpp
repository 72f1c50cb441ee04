#include "tarn/runtime/paint/text_flight_sources.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-motion/segment.h"
#include "tarn-text/paragraphs/records.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/flight_paint.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/states/handler_cx.h"

namespace tarn {
namespace {

// The flight's progress springs from 0 to 1 in 0.32 s without bounce.
constexpr float kFlightDuration = 0.32f;
constexpr float kValueRest = 1.0f / 1024.0f;
constexpr float kSpeedRest = 10.0f / 1024.0f;

// Whether a paragraph list has a paragraph laid out.
bool any_laid_out(const ParagraphList& list) {
  return std::ranges::any_of(list.paragraphs, [](const Paragraph& p) { return p.laid_out; });
}

// The first node the key path names, when it is a laid-out text: one
// layout, or a list of paragraphs some of which are laid out; a key path
// that names something else finds nothing.
std::optional<std::uint32_t> source_text(const RetainedTree& tree, std::string_view path) {
  const std::optional<std::uint32_t> i = first_key_path_node(tree.nodes, path);
  if (!i) return std::nullopt;
  const RetainedNode& n = tree.nodes[*i];
  if (!n.text || !n.measured_text) return std::nullopt;
  if (const auto* list = std::get_if<SharedParagraphs>(&*n.measured_text))
    return any_laid_out(**list) ? i : std::nullopt;
  return i;
}

// Where the source is drawn now and what of it shows, points.
struct SourcePlace {
  FlightRect bounds;
  Vec4 clip = kUnboundedClip;  // edges
};

// The last paint's tables describe the tree only while no commit has
// replaced it since; then the laid-out place stands in.
SourcePlace source_place(const PaintCx& px, std::uint32_t index) {
  const DisplayList& list = px.paint.display_list;
  const bool painted = px.paint.cycle.commit_stamp == px.commit.count &&
                       index < list.painted_bounds.size() && index < list.records.size();
  SourcePlace place;
  if (!painted) {
    const auto& r = px.tree.nodes[index].laid_rect;
    place.bounds = {r[0], r[1], r[2] - r[0], r[3] - r[1]};
    return place;
  }
  const Vec4& b = list.painted_bounds[index];
  place.bounds = {b.x, b.y, b.z, b.w};
  const Vec4& c = list.records[index].clip.visible.clip;
  const float s = px.metrics.scale_factor;
  place.clip = {c.x / s, c.y / s, c.z / s, c.w / s};
  return place;
}

// The text box cut by the source's clip and the window; empty when nothing
// of the text shows.
std::optional<Vec4> visible_part(const PaintCx& px, const FlightRect& box, const Vec4& clip) {
  const Vec4 v{std::max({box.x, clip.x, 0.0f}), std::max({box.y, clip.y, 0.0f}),
               std::min({box.x + box.width, clip.z, px.metrics.logical_width}),
               std::min({box.y + box.height, clip.w, px.metrics.logical_height})};
  if (!(box.width > 0.0f) || !(v.x < v.z) || !(v.y < v.w)) return std::nullopt;
  return v;
}

std::optional<TextFlight> start_flight(const PaintCx& px, FlightRequest& request) {
  const std::optional<std::uint32_t> index = source_text(px.tree, request.source);
  if (!index) return std::nullopt;
  const RetainedNode& node = px.tree.nodes[*index];
  const float s = px.metrics.scale_factor;
  const SourcePlace place = source_place(px, *index);
  const FlightTextBox box = flight_text_box(node, *node.measured_text, place.bounds, s);
  const std::optional<Vec4> visible = visible_part(px, box.box, place.clip);
  if (!visible) return std::nullopt;
  TextFlight flight;
  flight.source_path = std::move(request.source);
  flight.destination_path = std::move(request.key);
  text_glyph_instances(px, *index, box.origin_x, box.origin_y, flight.source_instances);
  const double now = px.motion.time;
  flight.progress = MotionSegment::prepare(MotionSpec::spring(kFlightDuration, 0.0f), now,
                                           -flight.goal, 0.0f, kValueRest, kSpeedRest);
  flight.source = box.box;
  flight.source_clip = *visible;
  flight.source_scale = s;
  flight.start_time = now;
  flight.current = box.box;
  return flight;
}

// Where the source's text starts as it is drawn now: its laid-out text's
// origin in its painted box, moved with the flight that still brings the
// text to it. A text not laid out yet starts at its box.
std::optional<Point> drawn_text_origin(const PaintCx& px, std::string_view path) {
  const std::optional<std::uint32_t> index = first_key_path_node(px.tree.nodes, path);
  if (!index) return std::nullopt;
  const RetainedNode& node = px.tree.nodes[*index];
  if (!node.text || (*node.text)->text.empty()) return std::nullopt;
  const SourcePlace place = source_place(px, *index);
  Point origin{place.bounds.x, place.bounds.y};
  FlightRect box = place.bounds;
  if (node.measured_text) {
    const FlightTextBox text =
        flight_text_box(node, *node.measured_text, place.bounds, px.metrics.scale_factor);
    origin = {text.origin_x, text.origin_y};
    box = text.box;
  }
  for (const TextFlight& flight : px.paint.text_flights) {
    if (first_key_path_node(px.tree.nodes, flight.destination_path) != index) continue;
    origin.x += flight.current.x - box.x;
    origin.y += flight.current.y - box.y;
    break;
  }
  return origin;
}

}  // namespace

void resolve_text_flight_sources(const PaintCx& px, HandlerCx& cx) {
  std::vector<FlightRequest>& requests = cx.text_flight_requests;
  if (std::ranges::none_of(requests, [](const FlightRequest& r) { return !r.source.empty(); }))
    return;
  std::vector<FlightRequest> points;
  for (FlightRequest& r : std::exchange(requests, {})) {
    if (r.source.empty()) {
      points.push_back(std::move(r));
    } else if (r.use == TextSource::Origin) {
      if (const std::optional<Point> at = drawn_text_origin(px, r.source))
        points.push_back(FlightRequest{std::move(r.key), {at->x, at->y, 0.0f, 0.0f}});
    } else if (std::optional<TextFlight> flight = start_flight(px, r)) {
      px.paint.text_flights.push_back(std::move(*flight));
    }
  }
  requests = std::move(points);
}

}  // namespace tarn
