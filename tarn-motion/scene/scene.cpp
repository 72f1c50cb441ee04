#include "tarn-motion/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "base/fatal.h"
#include "tarn-motion/trace.h"

namespace tarn {

std::uint32_t invalidation_bits(PropId p) {
  static constexpr std::uint32_t kBits[prop::kChannels] = {4, 3, 1, 18, 1, 16, 8, 64, 32, 1, 20, 3};
  return p < prop::kChannels ? kBits[p] : 64;
}

const char* prop_name(PropId p) {
  static constexpr const char* kChannelNames[prop::kChannels] = {
      "opacity", "frame", "offset", "scale",  "rotation", "blur",
      "radius",  "fill",  "mask",   "scroll", "presence", "travel"};
  if (p < prop::kChannels) return kChannelNames[p];
  switch (p) {
    case 64:
      return "fill-color";
    case 65:
      return "border-color";
    case 66:
      return "text-color";
    case 67:
      return "hover-color";
    case 68:
      return "press-color";
    case 69:
    case 70:
    case 71:
    case 72:
      return "shadow-color";
    case 73:
      return "hover";
    case 74:
      return "press";
    case 75:
    case 76:
      return "gradient-color";
    case 77:
      return "outline-color";
    case 78:
      return "border-bottom-color";
    case 79:
      return "press-scale";
    case 88:
      return "icon-turn";
    case 89:
      return "scale";
    case 90:
    case 91:
    case 92:
    case 93:
      return "shadow";
    case 94:
      return "group-rest";
    case 95:
      return "trim";
    default:
      break;
  }
  if (p >= 80 && p <= 87) return "radial-color";
  return "custom";
}

Scene::Scene() = default;
Scene::~Scene() = default;

SceneNode::SceneNode(NodeId id, std::uint32_t parent_slot, const NodeBase& init,
                     const HeldPresence& presence)
    : base_radii(init.radii),
      base_fill(init.fill),
      owner(id),
      pivot(init.pivot),
      base_frame(init.frame),
      clip_edge(init.clip_edge),
      live(true),
      identity_pose(presence.identity_pose),
      presence_desc(presence.desc),
      parent(parent_slot),
      presence_epoch(presence.epoch),
      clip_softness(init.clip_softness),
      base_opacity(init.opacity),
      presence_state(presence.state) {}

std::uint32_t Scene::insert_node(NodeId id, std::optional<NodeId> parent_id, const NodeInit& init,
                                 const PresenceRecord& presence, std::uint32_t epoch) {
  const std::uint32_t slot =
      insert_held(id, parent_slot(id, parent_id), init,
                  held_presence(presence, epoch, descs_.hold(init.presence)));
  keep_poses(slot, presence);
  return slot;
}

void Scene::missing_parent(NodeId id, NodeId parent) {
  base::fatal(
      fmt::format("insert {}: parent {} isn't in the scene", node_debug(id), node_debug(parent)));
}

// A node appended to the room reserved for the nodes writes lines that
// are in no cache: their owner fetches them this many nodes ahead, so that
// the node's record, written and read right after, does not wait on them.
constexpr std::uint32_t kFreshNodesAhead = 4;

void Scene::prefetch_fresh_node(std::uint32_t slot) const {
  if (slot >= nodes_.capacity()) return;
  const auto* lines = reinterpret_cast<const char*>(nodes_.data() + slot);
  for (std::size_t at = 0; at < sizeof(SceneNode); at += 64)
    __builtin_prefetch(lines + at, 1);
}

std::uint32_t Scene::insert_held(NodeId id, std::uint32_t parent, const NodeBase& init,
                                 const HeldPresence& presence) {
  // Built in its place with its values, each field written once: a first
  // commit inserts every node of its tree. A reused slot is built over
  // too, since a temporary of the line-aligned record would realign the
  // stack at every insert.
  std::uint32_t slot;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
    std::destroy_at(&nodes_[slot]);
    std::construct_at(&nodes_[slot], id, parent, init, presence);
    resting_[slot] = RestingRecord{};
    dirty_[slot] = 0;
    // The slot's last node may have left a mount's mark for the next pass.
    reaching_[slot] = 0;
    if (slot < handles_.size()) handles_[slot] = NodeHandles{};
  } else {
    slot = static_cast<std::uint32_t>(nodes_.size());
    prefetch_fresh_node(slot + kFreshNodesAhead);
    nodes_.emplace_back(id, parent, init, presence);
    resting_.emplace_back();
    links_.emplace_back();
    dirty_.push_back(0);
    reaching_.push_back(0);
  }
  count_exit(false, presence.state == PresenceState::Exiting);
  mark_dirty(slot);

  std::uint32_t& last = parent == kNone ? last_root_ : links_[parent].last_child;
  std::uint32_t& first = parent == kNone ? first_root_ : links_[parent].first_child;
  links_[slot].prev_sibling = last;
  if (last == kNone) {
    first = slot;
  } else {
    links_[last].next_sibling = slot;
  }
  last = slot;
  owners_.set(id, slot);
  following_.drop_holding(id);
  store_.owner_changes().note(id);
  order_stale_ = true;
  return slot;
}

void Scene::remove_node(std::uint32_t slot) {
  while (links_[slot].first_child != kNone)
    remove_node(links_[slot].first_child);
  SceneNode& n = nodes_[slot];
  SceneLinks& l = links_[slot];
  std::uint32_t& first = n.parent == kNone ? first_root_ : links_[n.parent].first_child;
  std::uint32_t& last = n.parent == kNone ? last_root_ : links_[n.parent].last_child;
  if (l.prev_sibling == kNone) {
    first = l.next_sibling;
  } else {
    links_[l.prev_sibling].next_sibling = l.next_sibling;
  }
  if (l.next_sibling == kNone) {
    last = l.prev_sibling;
  } else {
    links_[l.next_sibling].prev_sibling = l.prev_sibling;
  }
  std::erase(travel_list_, slot);
  NodeId id = n.owner;
  store_.release_owner(id);
  resting_colours_.release_slot(slot);
  owners_.erase(id);
  following_.drop_holding(id);
  count_exit(n.presence_state == PresenceState::Exiting, false);
  n.live = false;
  n.trailing = false;
  dirty_[slot] = 0;
  l = SceneLinks{};
  n.record.reset();
  descs_.release(n.presence_desc);
  n.presence_desc = kNone;
  store_.owner_changes().note(id);
  free_slots_.push_back(slot);
  removed_.push_back(id);
  order_stale_ = true;
}

void Scene::remove(NodeId id) {
  if (std::uint32_t slot = slot_of(id); slot != kNone) remove_node(slot);
}

bool Scene::clean_run(NodeId first, std::uint64_t count) const {
  // The slot table is written only where a node is inserted or removed,
  // and each drops the held runs that hold the node's id: a held run
  // still has the slots the table gave it.
  std::uint32_t start = following_.start(first, count);
  if (start == kNone) {
    start = owners_.run_start(first, count);
    if (start == kNone) return false;
    following_.hold(first, count, start);
  }
  // Eight bytes a read: a run is up to thousands of nodes.
  const std::uint8_t* flags = dirty_.data() + start;
  std::uint64_t any = 0;
  std::uint64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    std::uint64_t word;
    std::memcpy(&word, flags + k, sizeof word);
    any |= word;
  }
  for (; k < count; ++k)
    any |= flags[k];
  return any == 0;
}

// A first commit opens a track for many of the nodes it mounts, most of
// them a colour's four lanes.
constexpr std::size_t kLanesATrack = 4;

void Scene::reserve(std::size_t count, NodeId id_end) {
  nodes_.reserve(count);
  resting_.reserve(count);
  links_.reserve(count);
  order_.reserve(count);
  if (keeps_step_records()) records_.reserve(count);
  dirty_slots_.reserve(count);
  dirty_.reserve(count);
  reaching_.reserve(count);
  owners_.reserve(id_end);
  store_.reserve_owners(id_end);
  store_.reserve_tracks(count, count * kLanesATrack);
  resting_colours_.reserve(count);
}

void Scene::set_presence_desc(std::uint32_t slot, const PresenceDesc& desc) {
  SceneNode& n = nodes_[slot];
  // The poses stay as they are: those the old description gave are held
  // apart once the new one gives others.
  const PresenceRecord before = presence_record(slot);
  // Held before the old one goes, so that a node handed its own
  // description keeps the entry.
  const std::uint32_t held = descs_.hold(desc);
  descs_.release(n.presence_desc);
  n.presence_desc = held;
  keep_poses(slot, before);
}

void Scene::keep_poses(std::uint32_t slot, const PresenceRecord& presence) {
  SceneNode& n = nodes_[slot];
  // Bit for bit, as the blend reads them.
  n.own_poses = std::memcmp(&presence.absent, &descs_.enter_pose(n.presence_desc),
                            sizeof(PresencePose)) != 0 ||
                std::memcmp(&presence.present, &kIdentityPose, sizeof(PresencePose)) != 0;
  if (!n.own_poses) return;
  if (poses_.size() <= slot) poses_.resize(slot + 1);
  poses_[slot] = {presence.absent, presence.present};
}

void Scene::rebuild_order() {
  if (!order_stale_) return;
  order_.clear();
  for (std::uint32_t s = first_root_; s != kNone; s = links_[s].next_sibling)
    order_.push_back(s);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    for (std::uint32_t c = links_[order_[i]].first_child; c != kNone; c = links_[c].next_sibling) {
      order_.push_back(c);
    }
  }
  order_place_.assign(nodes_.size(), kNone);
  for (std::uint32_t i = 0; i < order_.size(); ++i)
    order_place_[order_[i]] = i;
  order_stale_ = false;
}

void Scene::set_trailing(NodeId id, bool trailing) {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone || nodes_[slot].trailing == trailing) return;
  nodes_[slot].trailing = trailing;
  mark_dirty(slot);
}

PhaseAnswer Scene::presence_phase(NodeId id) const {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone) return {};
  return phase_of(nodes_[slot]);
}

namespace {

// Edges snap to the 1/64 device pixel grid; the size follows from them.
Rect snap(Rect r, float scale) {
  float k = 64.0f * scale;
  float x0 = std::round(r.x * k) / k;
  float y0 = std::round(r.y * k) / k;
  float x1 = std::round((r.x + r.width) * k) / k;
  float y1 = std::round((r.y + r.height) * k) / k;
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::optional<Rect> Scene::snapped_frame(NodeId id) const {
  std::uint32_t slot = slot_of(id);
  if (slot == kNone) return std::nullopt;
  return snap(nodes_[slot].last_frame, store_.scale_factor());
}

void Scene::advance_time(double now) {
  store_.advance_time(now);
}

void Scene::attach_trace(std::unique_ptr<MotionTrace> trace) {
  trace_ = std::move(trace);
}

void Scene::set_trace_name(NodeId id, std::optional<std::string> name) {
  if (!trace_) return;
  std::uint32_t slot = slot_of(id);
  auto it = trace_->names.find(id);
  bool changed;
  if (name) {
    changed = it == trace_->names.end() || it->second != *name;
    trace_->names[id] = std::move(*name);
  } else {
    changed = it != trace_->names.end();
    if (changed) trace_->names.erase(it);
  }
  if (changed && slot != kNone) mark_dirty(slot);
}

void Scene::set_trace_label(NodeId id, std::optional<std::pair<std::string, std::string>> label) {
  if (!trace_) return;
  bool changed = trace_->set_label(id, std::move(label));
  std::uint32_t slot = slot_of(id);
  if (changed && slot != kNone) mark_dirty(slot);
}

void Scene::record_change(NodeId id, std::uint32_t bits, float duration) {
  if (trace_) changes_.push_back({id, bits, duration});
}

}  // namespace tarn
