/*
 * Turns waiting flight requests and matched ids into travels in the motion scene. Handler requests
 * pass through start_requested_flights, text ones into the registry as declarations and element
 * ones into a list of their own, and start_commit_flights resolves both against the new tree.
 * Matched flights need no request: the id list stored by the last commit is compared with the new
 * tree's declarations. Requested flights hold a registry entry that end_arrived_flights removes
 * once the scene node stops travelling; matched flights add none.
 */
#include "tarn/runtime/motion/flight_start.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/semantics.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/states/handler_cx.h"

namespace tarn {
namespace {

// A flight takes the commit's own spring: 0.4 s without bounce.
constexpr float kFlightDuration = 0.4f;

// A waiting text flight keeps its window point in the declaration's value.
std::uint64_t packed_point(float x, float y) {
  // The x bits fill the low half and the y bits the high half, so the round trip is exact: (1, 2)
  // packs to 0x400000003f800000.
  return std::uint64_t{std::bit_cast<std::uint32_t>(x)} |
         (std::uint64_t{std::bit_cast<std::uint32_t>(y)} << 32);
}

Point unpacked_point(std::uint64_t v) {
  return {std::bit_cast<float>(static_cast<std::uint32_t>(v)),
          std::bit_cast<float>(static_cast<std::uint32_t>(v >> 32))};
}

bool finite(const FlightRequest& r, std::size_t count) {
  return std::all_of(r.values.begin(), r.values.begin() + static_cast<std::ptrdiff_t>(count),
                     [](float v) { return std::isfinite(v); });
}

LayoutMotion flight_motion() {
  LayoutMotion m;
  m.horizontal = MotionRequest::spring(kFlightDuration, 0.0f);
  m.vertical = m.horizontal;
  return m;
}

// The first node of the new tree the key path names.
std::optional<std::uint32_t> node_at(std::span<const RetainedNode> nodes, std::string_view key) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const std::optional<std::string_view> own =
        nodes[i].key ? std::optional<std::string_view>(*nodes[i].key) : std::nullopt;
    if (key_path_matches(key, nodes[i].path, own)) return i;
  }
  return std::nullopt;
}

// The laid rectangle holds edges, not a size: {10, 20, 110, 50} gives 100 by 30.
Point laid_size(const RetainedNode& node) {
  return {node.laid_rect[2] - node.laid_rect[0], node.laid_rect[3] - node.laid_rect[1]};
}

// A window point over node i is this far from the layout point beneath.
Point displacement(const FlightCommit& commit, std::uint32_t i) {
  return commit.displacement ? commit.displacement(i) : Point{};
}

// A node that has flown has one landed entry, the latest at the end.
void land(MotionState& motion, const RetainedNode& node) {
  std::erase_if(motion.landed, [&](const LandedEntry& e) { return e.node == node.node_id; });
  const auto& r = node.laid_rect;
  motion.landed.push_back({node.node_id, {r[0], r[1], r[2] - r[0], r[3] - r[1]}});
}

// The node travels from `from` (absolute, points) to its place, and the
// registry holds its flight until the travel ends.
void fly(MotionState& motion, const RetainedNode& node, Rect from, std::uint32_t sequence) {
  motion.scene.travel_from(node.node_id, from, flight_motion());
  land(motion, node);
  Flight flight;
  flight.owner = node.node_id;
  flight.start = {from.x, from.y};
  flight.sequence = sequence;
  // Launch drops the waiting declaration that has this sequence, and an earlier flight or marker
  // of the same node.
  motion_flight_start(motion.flights, flight_command::Launch{flight});
}

void start_text_flights(MotionState& motion, const FlightCommit& commit) {
  // Copied out first, because launching and cancelling below both erase from the entries this loop
  // reads.
  std::vector<FlightDeclaration> waiting;
  for (const FlightRegistryEntry& entry : motion.flights.entries) {
    if (const auto* d = std::get_if<FlightDeclaration>(&entry)) waiting.push_back(*d);
  }
  for (const FlightDeclaration& d : waiting) {
    const std::optional<std::uint32_t> target =
        commit.still ? std::nullopt : node_at(commit.nodes, d.key);
    // A target that is missing from the new tree or did not just appear cancels the declaration,
    // so it does not wait for another commit. A still commit has no target and ends here too.
    if (!target || *target >= commit.appeared.size() || commit.appeared[*target] == 0) {
      motion_flight_start(motion.flights, flight_command::Cancel{d.sequence});
      continue;
    }
    const RetainedNode& node = commit.nodes[*target];
    const Point source = unpacked_point(d.value);
    const Point text = commit.text_offset ? commit.text_offset(*target) : Point{};
    const Point shift = displacement(commit, *target);
    const Point size = laid_size(node);
    // The node starts where its text covers the source point. A source of (200, 300), text 12 in
    // and 4 down, and content scrolled up by 50 (a shift of -50) start it at (188, 346).
    fly(motion, node,
        Rect{source.x - text.x - shift.x, source.y - text.y - shift.y, size.x, size.y}, d.sequence);
  }
}

void start_element_flights(MotionState& motion, const FlightCommit& commit) {
  // The list is emptied before the loop, so a still commit or an absent key drops the request for
  // good. Unlike a text flight, the target need not have just appeared.
  for (const FlightRequest& r : std::exchange(motion.element_flights, {})) {
    if (commit.still) continue;
    const std::optional<std::uint32_t> target = node_at(commit.nodes, r.key);
    if (!target) continue;
    const Point shift = displacement(commit, *target);
    const Rect from{r.values[0] - shift.x, r.values[1] - shift.y, r.values[2], r.values[3]};
    // A fresh sequence number keeps the launch from matching a waiting text declaration.
    fly(motion, commit.nodes[*target], from, ++motion.flights.sequence);
  }
}

// A spring of 1e-6 s without bounce is a jump.
LayoutMotion matched_motion(const RetainedNode& node) {
  const Semantics* s = node.semantics ? &**node.semantics : nullptr;
  const FlightSpring spring =
      s && s->flight_spring ? *s->flight_spring : FlightSpring{kFlightDuration, 0.0f};
  if (spring.duration == 0.000001f && spring.bounce == 0.0f) return LayoutMotion::instant();
  LayoutMotion m;
  m.horizontal = MotionRequest::spring(spring.duration, spring.bounce);
  m.vertical = m.horizontal;
  return m;
}

bool binds_live(const RetainedNode& node, std::uint8_t kind) {
  return node.semantics &&
         std::ranges::any_of((*node.semantics)->live_bindings,
                             [&](const LiveBinding& b) { return b.kind == kind; });
}

struct MatchedDecl {
  base::Rc<std::string> id;
  std::uint32_t position = 0;
  bool fly = false;
};

// The declarations of the new tree by id, the last in tree order winning.
std::vector<MatchedDecl> matched_declarations(const MatchedCommit& commit) {
  std::vector<MatchedDecl> out;
  for (std::uint32_t i = 0; i < commit.nodes.size(); ++i) {
    const RetainedNode& n = commit.nodes[i];
    if (!n.semantics || !(*n.semantics)->matched) continue;
    const MatchedId& m = *(*n.semantics)->matched;
    const auto same =
        std::ranges::find_if(out, [&](const MatchedDecl& d) { return *d.id == *m.id; });
    // The earlier entry goes and the later one is appended: ids a, b, a at nodes 2, 4, 7 leave b
    // at 4 and a at 7.
    if (same != out.end()) {
      if (commit.diagnostics != nullptr)
        commit.diagnostics->push_back("duplicate matched id " + *m.id +
                                      ": the last element in tree order is matched; give each "
                                      "element its own id");
      out.erase(same);
    }
    out.push_back({m.id, i, m.fly});
  }
  std::ranges::sort(out, {}, &MatchedDecl::position);
  return out;
}

// The old node's content shift against the new node's: how far to carry
// the start so that it stays where the old node was drawn.
Point container_correction(const MatchedCommit& commit, const RetainedNode& old,
                           const RetainedNode& now) {
  Point before;
  if (old.parent && commit.content_shift)
    before = commit.content_shift(commit.old_nodes[*old.parent].node_id).value_or(Point{});
  Point after;
  // The nearest ancestor that reports a shift decides. An old shift of -30 against a new one of
  // -10 carries the start by -20.
  for (std::optional<std::uint32_t> p = now.parent; p && commit.content_shift;
       p = commit.nodes[*p].parent) {
    if (const std::optional<Point> s = commit.content_shift(commit.nodes[*p].node_id)) {
      after = *s;
      break;
    }
  }
  return {before.x - after.x, before.y - after.y};
}

// The descendants of node i still entering arrive with it.
void complete_entering_subtree(Scene& scene, std::span<const RetainedNode> nodes, std::uint32_t i) {
  // Relies on parents standing before their children and on subtrees being contiguous: with i = 3
  // and parents 3, 4, 1 on the nodes after it, nodes 4 and 5 are completed and node 6 ends the
  // loop.
  for (std::uint32_t j = i + 1; j < nodes.size(); ++j) {
    if (!(nodes[j].parent && *nodes[j].parent >= i)) break;
    scene.complete_enter(nodes[j].node_id);
  }
}

void fly_matched(MotionState& motion, const MatchedCommit& commit, const RetainedNode& old,
                 std::uint32_t position) {
  const RetainedNode& node = commit.nodes[position];
  Scene& scene = motion.scene;
  const LayoutMotion flight = matched_motion(node);
  // Read before the scene is handed the old node; without an opacity channel there is no value to
  // fade from.
  const std::optional<std::array<float, 2>> old_opacity =
      scene.has_channel(old.node_id, prop::kOpacity) ? scene.value(old.node_id, prop::kOpacity)
                                                     : std::nullopt;
  const Point shift = container_correction(commit, old, node);
  scene.fly(old.node_id, node.node_id, shift.x, shift.y, flight);
  // The scene carries the old fill along; a colour the element binds live
  // is the binding's.
  if (binds_live(node, LiveBinding::kFill) && node.decor)
    scene.set_color(node.node_id, prop::kFill, ValueKind::Color, (*node.decor)->fill_color);
  if (old_opacity && (*old_opacity)[0] != node.opacity &&
      !binds_live(node, LiveBinding::kOpacity)) {
    // The new node takes the old opacity first and then moves to its own with the travel's spring,
    // so a change from 0.3 to 1 starts without a jump. An instant flight sets the end value
    // directly.
    scene.set_scalar(node.node_id, prop::kOpacity, ValueKind::Fraction, (*old_opacity)[0]);
    if (flight.is_instant()) {
      scene.set_scalar(node.node_id, prop::kOpacity, ValueKind::Fraction, node.opacity);
    } else {
      scene.animate_with_spec(node.node_id, prop::kOpacity, ValueKind::Fraction, node.opacity,
                              flight.horizontal);
    }
  }
  complete_entering_subtree(scene, commit.nodes, position);
  land(motion, node);
  // A false flag clears the node's markers and adds no entry.
  motion_flight_start(motion.flights, flight_command::Mark{node.node_id, false});
}

}  // namespace

void start_matched_flights(MotionState& motion, const MatchedCommit& commit) {
  const std::vector<MatchedDecl> decls = matched_declarations(commit);
  // The new list is stored before the still test, so the next commit compares with this tree even
  // when nothing flew.
  std::vector<FlightIdEntry> before = std::exchange(motion.matched_ids, {});
  motion.matched_ids.reserve(decls.size());
  for (const MatchedDecl& d : decls)
    motion.matched_ids.push_back({d.id, commit.nodes[d.position].node_id});
  if (commit.still) return;
  // Walks from the last id in tree order to the first, so a nested element is handled before the
  // one around it.
  for (auto e = before.rbegin(); e != before.rend(); ++e) {
    const auto d =
        std::ranges::find_if(decls, [&](const MatchedDecl& x) { return *x.id == *e->id; });
    if (d == decls.end() || !d->fly) continue;
    const RetainedNode& node = commit.nodes[d->position];
    if (motion.scene.presence_phase(node.node_id).phase == PresencePhase::Exiting) continue;
    if (node.node_id == e->node) continue;
    // An id flies when its old node has left the new tree but still has a scene slot to start
    // from; an id passed between two surviving nodes starts no flight.
    if ((commit.in_new_tree && commit.in_new_tree(e->node)) ||
        motion.scene.slot_of(e->node) == kNone)
      continue;
    const std::optional<std::uint32_t> old =
        commit.old_index ? commit.old_index(e->node) : std::nullopt;
    if (!old || *old >= commit.old_nodes.size()) continue;
    fly_matched(motion, commit, commit.old_nodes[*old], d->position);
  }
}

void start_requested_flights(MotionState& motion, HandlerCx& cx) {
  // Taking the list out leaves the context's own empty, so a second call declares nothing twice.
  for (FlightRequest& r : std::exchange(cx.text_flight_requests, {})) {
    // A request that names its source text is paint's, which resolves it
    // before this step.
    if (!r.source.empty() || !finite(r, 2)) continue;
    motion_flight_start(
        motion.flights,
        flight_command::Declare{std::move(r.key), packed_point(r.values[0], r.values[1])});
  }
  for (FlightRequest& r : std::exchange(cx.flight_requests, {})) {
    // A size of zero is accepted; a negative or non-finite one drops the request.
    if (finite(r, 4) && r.values[2] >= 0.0f && r.values[3] >= 0.0f)
      motion.element_flights.push_back(std::move(r));
  }
}

bool flights_waiting(const MotionState& motion) {
  // Waiting text flights are declarations among the registry's entries, where flights and markers
  // do not count as waiting.
  return !motion.element_flights.empty() ||
         std::ranges::any_of(motion.flights.entries, [](const FlightRegistryEntry& e) {
           return std::holds_alternative<FlightDeclaration>(e);
         });
}

void start_commit_flights(MotionState& motion, const FlightCommit& commit) {
  // When both kinds name one node, the element flight runs second and its registry entry replaces
  // the text flight's.
  start_text_flights(motion, commit);
  start_element_flights(motion, commit);
}

void end_arrived_flights(MotionState& motion) {
  std::erase_if(motion.flights.entries, [&](const FlightRegistryEntry& e) {
    const auto* flight = std::get_if<Flight>(&e);
    if (flight == nullptr) return false;
    const std::uint32_t slot = motion.scene.slot_of(flight->owner);
    // A node whose scene slot is gone counts as arrived, as it has no travel left to end.
    return slot == kNone || !motion.scene.node(slot).travelling;
  });
}

}  // namespace tarn
