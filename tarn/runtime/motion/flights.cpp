/*
 * Keeps the flight registry and works out how far a flying element is drawn from its place. The
 * registry is one list of declarations, flights and markers, changed by commands through
 * motion_flight_start. Progress comes from the scene's travel channel, 0 at the start point and 1
 * on arrival. flight_sample records where the element is; flight_offset gives zero until that has
 * happened, and flight_retarget builds on the recorded point as well.
 */
#include "tarn/runtime/motion/flights.h"

#include <algorithm>
#include <utility>

#include "tarn-motion/scene/scene.h"

namespace tarn {
namespace {

// Lead windows this small carry no lead.
constexpr float kMinLeadWindow = 1e-4f;

template <class T>
bool is(const FlightRegistryEntry& e) {
  return std::holds_alternative<T>(e);
}

// A declaration has no owner and gives 0, so callers rule declarations out before they compare
// owners.
NodeId owner_of(const FlightRegistryEntry& e) {
  if (const auto* f = std::get_if<Flight>(&e)) return f->owner;
  if (const auto* m = std::get_if<FlightMarker>(&e)) return m->owner;
  return 0;
}

const Flight* first_flight(const std::vector<FlightRegistryEntry>& entries, NodeId owner) {
  for (const FlightRegistryEntry& e : entries) {
    const auto* f = std::get_if<Flight>(&e);
    if (f != nullptr && f->owner == owner) return f;
  }
  return nullptr;
}

Flight* first_flight(std::vector<FlightRegistryEntry>& entries, NodeId owner) {
  return const_cast<Flight*>(first_flight(std::as_const(entries), owner));
}

std::optional<std::array<float, 2>> travel_of(const Scene& scene, NodeId owner) {
  return scene.value(owner, prop::kTravel);
}

std::array<float, 2> lead_term(const Flight& f, std::optional<std::array<float, 2>> travel) {
  const auto axis = [&](float window, float lead, int i) {
    if (!(window > kMinLeadWindow)) return 0.0f;
    const float remaining = travel ? 1.0f - (*travel)[i] : 0.0f;
    // The lead fades with the travel left: a window of 0.6 and a lead of 12 at progress 0.7 give
    // 6. The clamp holds it at zero past arrival and at full while more travel is left than the
    // window.
    return std::clamp(remaining / window, 0.0f, 1.0f) * lead;
  };
  return {axis(f.lead_window.x, f.lead.x, 0), axis(f.lead_window.y, f.lead.y, 1)};
}

std::uint32_t next_sequence(FlightRegistry& r) {
  return ++r.sequence;
}

void launch(FlightRegistry& r, Flight flight) {
  auto& e = r.entries;
  const auto answered = std::ranges::find_if(e, [&](const FlightRegistryEntry& x) {
    const auto* d = std::get_if<FlightDeclaration>(&x);
    return d != nullptr && d->sequence == flight.sequence;
  });
  if (answered != e.end()) e.erase(answered);
  std::erase_if(e, [&](const FlightRegistryEntry& x) {
    return !is<FlightDeclaration>(x) && owner_of(x) == flight.owner;
  });
  e.emplace_back(std::move(flight));
}

void mark(FlightRegistry& r, NodeId owner, bool flag) {
  std::erase_if(r.entries, [&](const FlightRegistryEntry& x) {
    return is<FlightMarker>(x) && owner_of(x) == owner;
  });
  // The old marker is gone by now, so a repeated mark leaves one entry with a new number, and a
  // node in flight gets none.
  if (!flag || first_flight(r.entries, owner) != nullptr) return;
  r.entries.emplace_back(FlightMarker{owner, next_sequence(r)});
}

// A later declaration of a key replaces an earlier one in the table; the registry keeps both, as
// Take erases nothing.
FlightDeclarations declarations(const FlightRegistry& r) {
  FlightDeclarations table;
  for (const FlightRegistryEntry& x : r.entries)
    if (const auto* d = std::get_if<FlightDeclaration>(&x))
      table.insert_or_assign(d->key, DeclaredFlight{d->value, d->sequence});
  return table;
}

}  // namespace

std::optional<FlightDeclarations> motion_flight_start(FlightRegistry& registry,
                                                      FlightCommand command) {
  namespace c = flight_command;
  auto& e = registry.entries;
  if (auto* declare = std::get_if<c::Declare>(&command)) {
    e.emplace_back(
        FlightDeclaration{std::move(declare->key), declare->value, next_sequence(registry)});
  } else if (std::holds_alternative<c::Take>(command)) {
    return declarations(registry);
  } else if (auto* go = std::get_if<c::Launch>(&command)) {
    launch(registry, go->flight);
  } else if (auto* cancel = std::get_if<c::Cancel>(&command)) {
    std::erase_if(e, [&](const FlightRegistryEntry& x) {
      const auto* d = std::get_if<FlightDeclaration>(&x);
      return d != nullptr && d->sequence == cancel->sequence;
    });
  } else if (auto* m = std::get_if<c::Mark>(&command)) {
    mark(registry, m->owner, m->flag);
  } else if (auto* retain = std::get_if<c::Retain>(&command)) {
    // Declarations have no owner to look up and are kept.
    std::erase_if(e, [&](const FlightRegistryEntry& x) {
      return !is<FlightDeclaration>(x) &&
             std::ranges::find(retain->live, owner_of(x)) == retain->live.end();
    });
  }
  return std::nullopt;
}

FlightOffset flight_offset(const Flight& f, const Scene& scene) {
  if (!f.sampled) return {0, 0, 0, 0};
  const std::array<float, 2> p = travel_of(scene, f.owner).value_or(std::array<float, 2>{1, 1});
  const std::array<float, 2> w =
      scene.store().velocity_vec2(f.owner, prop::kTravel).value_or(std::array<float, 2>{0, 0});
  // The last two are the velocity of the drawn point, p * point + (1 - p) * start, not of the
  // offset. With start 100, point 300 and p 0.25 the offset is -150 and the element shows at 150;
  // with progress rising by 2 per second and a still point it moves at 400.
  return {(1 - p[0]) * (f.start.x - f.point.x), (1 - p[1]) * (f.start.y - f.point.y),
          (f.point.x - f.start.x) * w[0] + p[0] * f.velocity.x,
          (f.point.y - f.start.y) * w[1] + p[1] * f.velocity.y};
}

std::array<float, 2> flight_sample(std::vector<FlightRegistryEntry>& entries, const Scene& scene,
                                   NodeId owner, Vec2 point, std::uint64_t sample_key) {
  Flight* f = first_flight(entries, owner);
  if (f == nullptr) return {0, 0};
  const double t = scene.store().time();
  // Velocity needs two samples of one key at different times: 4 points in 0.016 s give 250 per
  // second. Otherwise the previous velocity stands.
  if (f->sampled && t > f->sample_time && sample_key == f->sample_key) {
    const auto dt = static_cast<float>(t - f->sample_time);
    f->velocity = Vec2{(point.x - f->point.x) / dt, (point.y - f->point.y) / dt};
  }
  f->sampled = true;
  f->point = point;
  f->sample_time = t;
  f->sample_key = sample_key;
  const std::optional<std::array<float, 2>> p = travel_of(scene, owner);
  if (!p) return {0 * (f->start.x - point.x), 0 * (f->start.y - point.y)};
  return {(1 - (*p)[0]) * (f->start.x - point.x), (1 - (*p)[1]) * (f->start.y - point.y)};
}

std::array<float, 2> flight_offset_with_lead(const FlightRegistry& registry, const Scene& scene,
                                             NodeId owner) {
  const Flight* f = first_flight(registry.entries, owner);
  if (f == nullptr) return {0, 0};
  const FlightOffset o = flight_offset(*f, scene);
  const std::array<float, 2> lead = lead_term(*f, travel_of(scene, owner));
  return {o[0] + lead[0], o[1] + lead[1]};
}

FlightOffset flight_retarget(FlightRegistry& registry, const Scene& scene, NodeId owner) {
  Flight* f = first_flight(registry.entries, owner);
  if (f == nullptr) return {0, 0, 0, 0};
  const FlightOffset before = flight_offset(*f, scene);
  if (!f->sampled) return before;
  // Taken before the start and the lead change, as it reads both.
  const std::array<float, 2> carried = flight_offset_with_lead(registry, scene, owner);
  const std::optional<std::array<float, 2>> p = travel_of(scene, owner);
  // With the start moved onto the point the main offset is zero, and the lead, at full over the
  // travel left, takes its place. Start 0, point 100 and progress 0.4 give -60 before and after;
  // at 0.7 it is -30.
  f->lead = Vec2{carried[0], carried[1]};
  f->lead_window = p ? Vec2{1 - (*p)[0], 1 - (*p)[1]} : Vec2{0, 0};
  f->start = f->point;
  return before;
}

}  // namespace tarn
