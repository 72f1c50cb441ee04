#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/node_slots.h"
#include "tarn-core/color.h"
#include "tarn-core/rect.h"
#include "tarn-motion/frame_record.h"
#include "tarn-motion/ids.h"
#include "tarn-motion/scene/following_runs.h"
#include "tarn-motion/scene/resting_colours.h"
#include "tarn-motion/store/store.h"
#include "tarn-motion/value.h"

namespace tarn {

class MotionTrace;

// The scene's own channels; other ids belong to the runtime.
namespace prop {
inline constexpr PropId kOpacity = 0;
inline constexpr PropId kFrame = 1;
inline constexpr PropId kOffset = 2;
inline constexpr PropId kScale = 3;
inline constexpr PropId kRotation = 4;
inline constexpr PropId kBlur = 5;
inline constexpr PropId kRadius = 6;
inline constexpr PropId kFill = 7;
inline constexpr PropId kMask = 8;
inline constexpr PropId kScroll = 9;
inline constexpr PropId kPresence = 10;
inline constexpr PropId kTravel = 11;
inline constexpr PropId kChannels = 12;

// Channels 0 to 10 except scroll read a base value while they have no track.
[[nodiscard]] constexpr bool has_base(PropId p) {
  return p <= kPresence && p != kScroll;
}
}  // namespace prop

// What a property's motion disturbs.
[[nodiscard]] std::uint32_t invalidation_bits(PropId prop);
[[nodiscard]] const char* prop_name(PropId prop);

// The presence record's own state, numbered apart from PresencePhase.
enum class PresenceState : std::uint32_t { Present = 0, Entering = 1, Exiting = 2 };

struct PhaseAnswer {
  PresencePhase phase = PresencePhase::Absent;
  std::uint32_t epoch = 0;
};

// Where a node comes to rest; its origin is the rectangle's corner. Kept
// for every node, so no larger than it needs to be.
struct RestingRecord {
  Rect rect;
  bool in_motion = false;
  [[nodiscard]] Vec2 origin() const { return {rect.x, rect.y}; }
};

// What a node's record hands its children besides its own outputs, as the
// last record left them: a child is recorded again only when one of these
// or an output moved, so a change of fill or opacity alone stays in the
// node that made it. The outputs (its frame, visual origin, resting origin
// and carried flags) are read in place before the record replaces them.
struct ChildInputs {
  Rect base_frame;  // a trailing child reads the width its base leaves
  Vec2 base_sum;    // travel places a descendant by its ancestors' bases
  friend bool operator==(const ChildInputs&, const ChildInputs&) = default;
};

// A travel in flight; the node's own `travelling` flag says whether its
// record holds one.
struct TravelRecord {
  Vec2 from_origin;
  Vec2 from_size;
  Vec2 parent_origin;
  Rect target;  // relative to the parent's frame origin
};

// How a node looks when absent or present; the record pass blends the two.
struct PresencePose {
  float opacity = 1;
  float scale = 1;
  float offset_x = 0, offset_y = 0;
  float fraction_x = 0, fraction_y = 0;
  float blur = 0;
  float clip = 0;
  float level = 1;
  friend bool operator==(const PresencePose&, const PresencePose&) = default;
};

// The edge a presence clip wipes from.
enum class ClipEdge : std::uint8_t { Right = 0, Left = 1, Bottom = 2, Top = 3, None = 4 };

// A pose as an element's style gives it, before clamping.
struct PoseDesc {
  float clip_softness = 0;
  ClipEdge clip_edge = ClipEdge::None;
  float opacity = 1;
  float scale = 1;
  float pivot_x = 0.5f, pivot_y = 0.5f;
  float offset_x = 0, offset_y = 0;
  float fraction_x = 0, fraction_y = 0;
  float blur = 0;
  float level = 1;
  std::uint8_t flags = 0;  // bit 0: scale may go down to 0.5
};

[[nodiscard]] PresencePose clamp_pose(const PoseDesc& d);

struct SpringDesc {
  float duration = 0.3f;
  float bounce = 0;
  [[nodiscard]] MotionRequest request() const { return MotionRequest::spring(duration, bounce); }
};

struct PresenceDesc {
  SpringDesc enter_spring;
  SpringDesc exit_spring;
  PoseDesc enter;
  PoseDesc exit;
  bool exit_flag = false;  // an exiting node's records are inactive
};

struct PresenceRecord {
  PresenceState state = PresenceState::Present;
  PresencePose absent;
  PresencePose present;
};

// The pose a node is present on until its presence is rebased.
inline constexpr PresencePose kIdentityPose{};

// A node's two presence poses, kept apart from it while they are other
// than the ones it mounts with at rest.
struct PresencePoses {
  PresencePose absent;
  PresencePose present;
};

namespace presence_event {
struct Mount {
  bool animate = false;
  PresencePose pose;
  MotionRequest request;
};
struct Enter {
  float value = 1;
  PresencePose pose;
  MotionRequest request;
};
struct Complete {
  float clip_softness = 0;
  ClipEdge clip_edge = ClipEdge::None;
  PresencePose pose;
  Vec2 pivot;
};
struct Arrive {};
struct Restart {
  MotionRequest request;
};
struct Exit {
  float value = 1;
  PresencePose pose;
  Vec2 pivot;
  float clip_softness = 0;
  ClipEdge clip_edge = ClipEdge::None;
  MotionRequest request;
};
struct Settled {};
struct Fade {
  float value = 1;
};
}  // namespace presence_event

using PresenceEvent =
    std::variant<presence_event::Mount, presence_event::Enter, presence_event::Complete,
                 presence_event::Arrive, presence_event::Restart, presence_event::Exit,
                 presence_event::Settled, presence_event::Fade>;

enum class PresenceActionKind : std::uint8_t {
  SetNow = 0,
  SetNowUnlessUntouched = 1,
  SetOneIfUntouched = 2,
  Animate = 3,
  MarkDirty = 4,
  SetPivot = 5,
  SetClip = 6,
  AddCandidate = 7,
  RemoveNow = 8,
  RecordChange = 9,
};

struct PresenceAction {
  PresenceActionKind kind = PresenceActionKind::MarkDirty;
  float a = 0, b = 0;  // value; pivot x, y; clip softness
  ClipEdge edge = ClipEdge::None;
  MotionRequest request;
  std::uint32_t bits = 0;
};

// At most six actions, most steps one: the room past `count` is left
// unset rather than filled with six defaults every step.
struct PresenceActions {
  static constexpr std::size_t kRoom = 6;
  alignas(PresenceAction) std::byte room[kRoom * sizeof(PresenceAction)];
  std::size_t count = 0;
  void push(const PresenceAction& a) {
    if (count < kRoom) ::new (room + count++ * sizeof(PresenceAction)) PresenceAction(a);
  }
  [[nodiscard]] std::span<const PresenceAction> view() const {
    if (count == 0) return {};
    return {std::launder(reinterpret_cast<const PresenceAction*>(room)), count};
  }
};

// The presence state machine: presence events in, actions out.
PresenceActions presence_step(PresenceRecord& record, std::uint32_t& epoch,
                              const PresenceEvent& event);

// How a frame follows a new layout rectangle.
struct LayoutMotion {
  MotionRequest horizontal;
  MotionRequest vertical;
  std::optional<MotionRequest> leading;
  MotionRequest trailing;
  bool travel = false;

  static LayoutMotion instant() { return {}; }
  static LayoutMotion remount() {
    return {
        MotionRequest::spring(0.4f, 0), MotionRequest::spring(0.4f, 0), std::nullopt, {}, false};
  }
  [[nodiscard]] bool is_instant() const;
};

// A container's own displacement and speed, added before a travel starts.
struct LayoutShift {
  float x = 0, y = 0, vx = 0, vy = 0;
};

// Where a node is seen: both corners with their velocities, absolute.
struct VisualRect {
  float x0 = 0, vx0 = 0, y0 = 0, vy0 = 0, x1 = 0, vx1 = 0, y1 = 0, vy1 = 0;
};

struct VisualOrigin {
  float x = 0, vx = 0, y = 0, vy = 0;
};

// A node's base values, read while it has no track of their channels.
struct NodeBase {
  Rect frame;
  std::array<float, 4> radii{};
  std::array<float, 4> fill{};  // gamma-encoded sRGB and alpha
  float opacity = 1;
  Vec2 pivot{0.5f, 0.5f};
  float clip_softness = 0;
  ClipEdge clip_edge = ClipEdge::None;
};

struct NodeInit : NodeBase {
  PresenceDesc presence;
};

// A colour a node shows on one of its channels.
struct ChannelColour {
  PropId prop = 0;
  Color color;
};

struct MountDesc {
  std::optional<NodeId> parent;
  Rect frame;
  std::array<float, 4> radii{};
  std::array<float, 4> fill{};
  PresenceDesc presence;
  float opacity = 1;
  // The presence is the last mount's, byte for byte: a caller that mounts
  // many nodes alike says so, and the scene holds that mount's description
  // again rather than compare the two.
  bool same_presence = false;
};

struct SceneStep {
  std::span<const FrameRecord> records;
  std::span<const NodeId> removed;
  std::span<const MotionEvent> events;
  bool animating = false;
};

struct FrameDrift {
  std::size_t compared = 0;
  float largest = 0;
};

// The presence descriptions of a scene's nodes, each held once however
// many nodes share it: most nodes of a tree enter and leave alike, and a
// node keeps the index of its own rather than a copy.
class PresenceDescs {
 public:
  PresenceDescs();
  // The index of a description equal to `desc` byte for byte, held once
  // more; one that matches none of the recent ones is held afresh.
  std::uint32_t hold(const PresenceDesc& desc);
  // `hold` of the description at `index` when that is the newest entry
  // and no entry was freed since `frees()` read `frees`: the comparison
  // would find it first. Answers whether it held it. Inline: a first
  // commit mounts thousands of nodes with the description of the last.
  bool hold_again(std::uint32_t index, std::uint64_t frees) {
    if (index == kNone || frees != frees_ || recent_[0] != index) return false;
    ++entries_[index].holds;
    return true;
  }
  // Lets go of one hold; the last one frees the index. kNone is ignored.
  void release(std::uint32_t index);
  // How many entries were freed so far: while the count stands, every
  // index holds the description it held.
  [[nodiscard]] std::uint64_t frees() const { return frees_; }
  [[nodiscard]] const PresenceDesc& operator[](std::uint32_t index) const {
    return entries_[index].desc;
  }
  // The description's enter pose, clamped once when its entry was made:
  // every node that shares the entry mounts with it.
  [[nodiscard]] const PresencePose& enter_pose(std::uint32_t index) const {
    return entries_[index].enter_pose;
  }
  // `blends_to_identity` of a node mounted at rest with the description,
  // present on the identity with its enter pose as the absent one: worked
  // out with the enter pose, once an entry, for every node that shares it.
  [[nodiscard]] bool rests_on_identity(std::uint32_t index) const {
    return entries_[index].rests_on_identity;
  }
  [[nodiscard]] std::size_t held() const { return entries_.size() - free_.size(); }

 private:
  struct Entry {
    PresenceDesc desc;
    PresencePose enter_pose;
    bool rests_on_identity = false;
    std::uint32_t holds = 0;
  };
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;
  std::uint64_t frees_ = 0;
  // The indexes held last, newest first, each tried before a new entry.
  std::array<std::uint32_t, 4> recent_;
};

// Whether a presence record blends, with no presence track, to exactly
// the identity pose: its present pose is the identity bit for bit and its
// absent pose, which the blend multiplies by zero, is finite.
[[nodiscard]] bool blends_to_identity(const PresenceRecord& record);

// What a new node keeps of its presence: the record's state and whether it
// blends to the identity, its epoch, and the index of the description the
// scene holds for it. Its poses are those the description gives a mount.
struct HeldPresence {
  PresenceState state = PresenceState::Present;
  bool identity_pose = false;
  std::uint32_t epoch = 0;
  std::uint32_t desc = kNone;
};

// A node's record: the fields a record pass or a settled test reads, in
// five 64-byte lines (the node starts a line). Two rectangles lead, so that
// the frame record's paint fields and its engaged flag fill the third line:
// that line is all of the record that paint's passes over every node
// read. The other 16-byte fields follow the record, and the small ones
// follow them without gaps. The base frame, the flags and the presence
// state share one line, which a settled test reads alone. What those passes
// do not read, the tree links, track handles, travel and the presence poses
// other than the description's, the scene keeps beside the nodes: a first
// commit writes a record for every node, and each pass over them costs a
// cache miss a line.
struct alignas(64) SceneNode {
  SceneNode(NodeId id, std::uint32_t parent_slot, const NodeBase& init,
            const HeldPresence& presence);

  Rect last_frame;
  std::array<float, 4> base_radii{};
  std::optional<FrameRecord> record;
  std::array<float, 4> base_fill{};
  ChildInputs child_inputs;
  NodeId owner = 0;
  Vec2 pivot{0.5f, 0.5f};
  Rect base_frame;
  Vec2 visual_origin;
  ClipEdge clip_edge = ClipEdge::None;
  bool live = false;
  bool trailing = false;
  bool travelling = false;
  // `blends_to_identity` of the node's presence, kept whenever it changes.
  bool identity_pose = false;
  // Whether the scene's `poses_` holds the node's presence poses; without,
  // they are its description's enter pose, absent, and the identity.
  bool own_poses = false;
  // Bit p is set while the scene's handle of channel p holds a track: a
  // record asks which channels a node holds, and most nodes hold none.
  std::uint16_t held = 0;
  std::uint32_t presence_desc = kNone;  // the index in the scene's descriptions
  std::uint32_t parent = kNone;
  std::uint32_t presence_epoch = 0;
  float clip_softness = 0;
  float base_opacity = 1;
  PresenceState presence_state = PresenceState::Present;
};
static_assert(offsetof(SceneNode, travelling) / 64 == offsetof(SceneNode, base_frame) / 64 &&
              offsetof(SceneNode, base_frame) / 64 == offsetof(SceneNode, presence_state) / 64 &&
              offsetof(SceneNode, identity_pose) / 64 == offsetof(SceneNode, base_frame) / 64 &&
              sizeof(SceneNode) == 5 * 64);
// A paint pass over the nodes reads the line that holds the record's paint
// fields and the record's engaged flag right after them.
static_assert((offsetof(SceneNode, record) + kFrameRecordPaintFields) % 64 == 0 &&
              sizeof(std::optional<FrameRecord>) - kFrameRecordPaintFields <= 64);

// A node's place in the element tree, by slot.
struct SceneLinks {
  std::uint32_t first_child = kNone;
  std::uint32_t last_child = kNone;
  std::uint32_t next_sibling = kNone;
  std::uint32_t prev_sibling = kNone;
};

// A node's handles of its tracks by channel; track kNone: absent.
using NodeHandles = std::array<TrackHandle, prop::kChannels>;

// The animated elements of one window: a node per element with its base
// values, presence and travel, arranged as the element tree; animated values
// live in the motion store.
class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  MotionStore& store() { return store_; }
  [[nodiscard]] const MotionStore& store() const { return store_; }

  // --- nodes
  std::uint32_t insert_node(NodeId id, std::optional<NodeId> parent, const NodeInit& init,
                            const PresenceRecord& presence, std::uint32_t epoch);
  void remove_node(std::uint32_t slot);
  void remove(NodeId id);
  // Room for `count` live nodes and their frame records, taken at once: a
  // first commit mounts its whole tree, which would otherwise move every
  // node each time the lists grow.
  // `id_end` bounds the ids the runtime handed out so far, so that the
  // tables keyed by id take their room at once too, and the store takes
  // room for a track a node.
  void reserve(std::size_t count, NodeId id_end);
  void rebuild_order();
  void set_trailing(NodeId id, bool trailing);
  // The node's last record, read in place (null when the scene holds no
  // record of it): it stands until the scene next changes.
  [[nodiscard]] const FrameRecord* frame_record(NodeId id) const {
    const std::uint32_t slot = slot_of(id);
    if (slot == kNone) return nullptr;
    const std::optional<FrameRecord>& r = nodes_[slot].record;
    return r ? &*r : nullptr;
  }
  [[nodiscard]] PhaseAnswer presence_phase(NodeId id) const;
  // Whether some node plays its exit: while none does, no per-node
  // question about exits need be asked.
  [[nodiscard]] bool any_exiting() const { return exiting_ != 0; }
  [[nodiscard]] std::optional<Rect> snapped_frame(NodeId id) const;
  void advance_time(double now);
  void set_skip_unchanged(bool on) { skip_unchanged_ = on; }
  // Whether each step hands out the frame records it wrote. A runtime
  // paints from each node's own record and turns them off; an attached
  // trace keeps them either way.
  void set_step_records(bool on) { step_records_ = on; }
  [[nodiscard]] std::uint32_t slot_of(NodeId id) const { return owners_.find(id); }
  [[nodiscard]] const SceneNode& node(std::uint32_t slot) const { return nodes_[slot]; }
  // Where the node at `slot` comes to rest, as its last record left it.
  [[nodiscard]] const RestingRecord& resting(std::uint32_t slot) const { return resting_[slot]; }
  // Whether a write since the node's last record waits on it.
  [[nodiscard]] bool dirty(std::uint32_t slot) const { return dirty_[slot] != 0; }
  // Whether the nodes of the ids [first, first + count) hold slots that
  // follow one another, none of them dirty. False tells nothing of each
  // node alone: a run mounted apart is asked node by node.
  [[nodiscard]] bool clean_run(NodeId first, std::uint64_t count) const;
  [[nodiscard]] const SceneLinks& links(std::uint32_t slot) const { return links_[slot]; }
  [[nodiscard]] const PresenceDesc& presence_desc(std::uint32_t slot) const {
    return descs_[nodes_[slot].presence_desc];
  }
  // The node's presence: its state and its two poses.
  [[nodiscard]] PresenceRecord presence_record(std::uint32_t slot) const {
    return {nodes_[slot].presence_state, absent_pose(slot), present_pose(slot)};
  }
  [[nodiscard]] std::span<const std::uint32_t> order() const { return order_; }
  [[nodiscard]] std::span<const ChangeRecord> changes() const { return changes_; }

  // --- trace
  void attach_trace(std::unique_ptr<MotionTrace> trace);
  [[nodiscard]] MotionTrace* trace() const { return trace_.get(); }
  void set_trace_name(NodeId id, std::optional<std::string> name);
  void set_trace_label(NodeId id, std::optional<std::pair<std::string, std::string>> label);

  // --- property writes and reads
  void set_scalar(NodeId id, PropId prop, ValueKind kind, float v);
  void set_vec2(NodeId id, PropId prop, ValueKind kind, float x, float y);
  void set_frame(NodeId id, PropId prop, ValueKind kind, Rect r);
  void set_vec4(NodeId id, PropId prop, ValueKind kind, std::array<float, 4> v);
  void set_color(NodeId id, PropId prop, ValueKind kind, Color c);
  // `set_color` for the node at `slot` while the store holds no track of
  // the channel for it: a node just mounted writes its colours so, without
  // the lookups that would find none. A colour past the scene's own
  // channels rests in the scene rather than in a track until it is next
  // written; every read answers it as the track's.
  void set_untracked_color(std::uint32_t slot, PropId prop, ValueKind kind, Color c);
  // `set_untracked_color` of each colour, all of kind Color, for a node
  // whose colours are written together as it mounts: a first commit mounts
  // thousands of coloured nodes, and each is marked once.
  void set_untracked_colours(std::uint32_t slot, std::span<const ChannelColour> colours);
  void animate_scalar(NodeId id, PropId prop, ValueKind kind, float target, float duration,
                      float bounce);
  void animate_with_spec(NodeId id, PropId prop, ValueKind kind, float target,
                         const MotionRequest& request);
  void animate_vec2(NodeId id, PropId prop, ValueKind kind, float x, float y, float duration,
                    float bounce);
  void animate_vec2_with_spec(NodeId id, PropId prop, ValueKind kind, float x, float y,
                              const MotionRequest& request);
  void animate_vec4(NodeId id, PropId prop, ValueKind kind, std::array<float, 4> v, float duration,
                    float bounce);
  void animate_color(NodeId id, PropId prop, ValueKind kind, Color c, float duration, float bounce);
  void animate_color_with_spec(NodeId id, PropId prop, ValueKind kind, Color c,
                               const MotionRequest& request);

  // Inline, as is `color`: paint and the commit ask them for several
  // channels of every node.
  [[nodiscard]] bool has_channel(NodeId id, PropId p) const {
    const std::uint32_t slot = slot_of(id);
    if (slot == kNone) return false;
    return prop::has_base(p) || store_.has_track(id, p) ||
           resting_colours_.find(slot, p) != nullptr;
  }
  // Whether some node may read a value of the channel: one with a base
  // always does, the others only while some node holds a track of them.
  [[nodiscard]] bool channel_in_use(PropId p) const {
    return prop::has_base(p) || store_.may_hold(p) || resting_colours_.any_of_prop(p);
  }
  [[nodiscard]] std::optional<std::array<float, 2>> value(NodeId id, PropId prop) const;
  [[nodiscard]] std::optional<Color> color(NodeId id, PropId p) const {
    const std::uint32_t slot = slot_of(id);
    if (slot == kNone) return std::nullopt;
    return color_at(slot, id, p);
  }
  // The same for a node whose slot the caller holds: a reader of several
  // channels of one node finds its slot once.
  [[nodiscard]] std::optional<Color> color_at(std::uint32_t slot, NodeId id, PropId p) const {
    if (const std::uint32_t track = store_.find(id, p); track != kNone)
      return premul_oklab_to_linear_srgb(store_.lane_values(track));
    // Past the scene's own channels there is no base to read, only a
    // colour resting where its mount wrote it.
    if (p >= prop::kChannels) {
      const RestingColours::Colour* resting = resting_colours_.find(slot, p);
      if (resting == nullptr) return std::nullopt;
      return resting->shown;
    }
    return base_color(slot, p);
  }
  [[nodiscard]] std::optional<Rect> frame_rect(NodeId id, PropId prop) const;
  // Inline: a commit that rebuilds the tree asks it of every node it keeps.
  [[nodiscard, gnu::always_inline]] bool is_settled_at(NodeId id, Rect r) const {
    const std::uint32_t slot = slot_of(id);
    if (slot == kNone) return false;
    const SceneNode& n = nodes_[slot];
    if (n.presence_state != PresenceState::Present || n.travelling) return false;
    const Rect frame = frame_at(slot, id);
    if (!(frame.x == r.x && frame.y == r.y && frame.width == r.width && frame.height == r.height)) {
      return false;
    }
    return !store_.owner_is_moving(id);
  }
  // The frame of the node at `slot`, whose id is `id`, as `frame_rect_at`
  // gives it. The slot is known: the node is not looked up again, and a
  // frame without a track is read from the node in place, by way of its
  // corners as the base value gives it. A node whose held bit says it holds
  // no frame track holds none (see `frame_rect_at`). Inline: a commit asks
  // it of every node it keeps and of every root of the runs it carries.
  [[nodiscard, gnu::always_inline]] Rect frame_at(std::uint32_t slot, NodeId id) const {
    const SceneNode& n = nodes_[slot];
    const bool may_hold = (n.held >> prop::kFrame & 1u) != 0;
    if (const std::uint32_t track = may_hold ? store_.find(id, prop::kFrame) : kNone;
        track != kNone) {
      auto l = store_.lane_values(track);
      return Rect{l[0], l[1], l[2] - l[0], l[3] - l[1]};
    }
    const Rect& f = n.base_frame;
    const float x1 = f.x + f.width;
    const float y1 = f.y + f.height;
    return Rect{f.x, f.y, x1 - f.x, y1 - f.y};
  }

  [[nodiscard]] bool has_track(std::uint32_t slot, PropId prop) const;
  [[nodiscard]] std::optional<std::span<const float>> track_lanes(std::uint32_t slot,
                                                                  PropId prop) const;
  void seed_scalar(std::uint32_t slot, PropId prop, ValueKind kind);
  void seed_vec2(std::uint32_t slot, PropId prop, ValueKind kind);
  void seed_color(std::uint32_t slot, PropId prop, ValueKind kind);
  void retarget_scalar(std::uint32_t slot, PropId prop, ValueKind kind, float v,
                       const MotionRequest& request);
  void retarget_vec2(std::uint32_t slot, PropId prop, ValueKind kind, float x, float y,
                     const MotionRequest& request);
  void retarget_vec4(std::uint32_t slot, PropId prop, ValueKind kind, std::array<float, 4> v,
                     const MotionRequest& request);
  void retarget_color(std::uint32_t slot, PropId prop, ValueKind kind, Color c,
                      const MotionRequest& request);
  [[nodiscard]] std::optional<Color> base_color(std::uint32_t slot, PropId prop) const;
  [[nodiscard]] std::optional<Rect> base_rect(std::uint32_t slot, PropId prop) const;
  // The frame property of the node at `slot`, whose id is `id`.
  [[nodiscard]] std::optional<Rect> frame_rect_at(std::uint32_t slot, NodeId id, PropId prop) const;
  // The value a property reads as while it has no track, as four lanes.
  [[nodiscard]] std::optional<MotionValue> base_lanes(std::uint32_t slot, PropId prop) const;

  // --- frame records and the step
  const SceneStep& step();
  // While every running track waits for a delayed step, the motion time of
  // the first one due; none while something moves now.
  [[nodiscard]] std::optional<double> next_change_time() const { return store_.next_wake(); }
  std::size_t take_frame_records();
  // Records the node at `slot`, mounted just now, while its lines are at
  // hand, rather than in the next step's pass over every node: a first
  // commit mounts its whole tree. Left to the step when the record would
  // read what moves with the step (a track or a travel), when its parent
  // waits on a record of its own, or when the step hands out its records.
  // A later write marks the node again, as a write does after any record.
  void record_mounted(std::uint32_t slot);
  [[nodiscard]] std::optional<Rect> resting_frame(NodeId id) const;
  [[nodiscard]] FrameDrift frame_drift() const;

  // --- layout motion and trailing
  void layout_pass(NodeId id, Rect r, const LayoutMotion& motion, LayoutShift shift = {});
  void place_frame(NodeId id, Rect r);
  void seed_frame(std::uint32_t slot, Rect r);
  void shift_trailing_children(std::uint32_t slot, float dx);

  // --- travel and flights
  void start_travel(std::uint32_t slot, std::array<float, 4> corners,
                    std::array<float, 4> velocities, const LayoutMotion& motion);
  void cancel_travel(std::uint32_t slot);
  void finish_travel(NodeId id);
  void travel_from(NodeId id, Rect r, const LayoutMotion& motion);
  void fly(NodeId source, NodeId destination, float shift_x, float shift_y,
           const LayoutMotion& motion);
  [[nodiscard]] std::optional<VisualOrigin> travel_offset(NodeId id) const;
  [[nodiscard]] VisualRect visual_rect(std::uint32_t slot) const;
  [[nodiscard]] VisualOrigin visual_origin(std::uint32_t slot) const;

  // --- presence and mounting
  void exit(NodeId id);
  void update_presence(NodeId id, const PresenceDesc& desc);
  void enter(std::uint32_t slot);
  void replay_enter(NodeId id);
  void complete_enter(NodeId id);
  void skip_pending_enter(NodeId id);
  // Starts a running enter motion over from absent, as a node that nobody
  // saw enter should; a node whose presence track is at rest is left alone.
  void rearm_presence(NodeId id);
  void apply_presence_actions(std::uint32_t slot, const PresenceActions& actions);
  // Answers the node's slot.
  std::uint32_t mount(NodeId id, const MountDesc& desc, bool animate, float delay);
  // `mount` of a node the scene does not hold: a caller that just found no
  // slot for it does not have it looked up again.
  std::uint32_t mount_new(NodeId id, const MountDesc& desc, bool animate, float delay);

 private:
  [[nodiscard]] bool keeps_step_records() const { return step_records_ || trace_ != nullptr; }
  // The slot of a new node's parent, which must be in the scene; kNone
  // for a root. Inline: a first commit inserts every node of its tree.
  [[nodiscard]] std::uint32_t parent_slot(NodeId id, std::optional<NodeId> parent) const {
    if (!parent) return kNone;
    const std::uint32_t slot = slot_of(*parent);
    if (slot == kNone) missing_parent(id, *parent);
    return slot;
  }
  [[noreturn]] static void missing_parent(NodeId id, NodeId parent);
  // The description a new node mounts with, held for it.
  std::uint32_t hold_mount_presence(const MountDesc& d);
  // `insert_node` under the parent at slot `parent`, for a node whose
  // description the scene holds already and whose poses are those the
  // description gives a mount: the node's own poses are left unset, and
  // `keep_poses` takes any others.
  std::uint32_t insert_held(NodeId id, std::uint32_t parent, const NodeBase& init,
                            const HeldPresence& presence);
  // Fetches, for writing, the lines of the node a later insert appends at
  // `slot`, when that lies in the room reserved.
  void prefetch_fresh_node(std::uint32_t slot) const;
  // The presence a node built with `record` keeps, its description `desc`.
  [[nodiscard]] static HeldPresence held_presence(const PresenceRecord& record, std::uint32_t epoch,
                                                  std::uint32_t desc) {
    return {record.state, blends_to_identity(record), epoch, desc};
  }
  void adopt(std::uint32_t slot, PropId prop, TypedWrite write);
  // Opens the store's track of the node's resting colour of `p`, resting
  // on it, for a write that finds the track where the mount would have
  // left one; a node holding none is left alone.
  void track_resting_colour(std::uint32_t slot, PropId p);
  // Writes the node's handle of `p` and keeps its `held` bit beside it.
  void hold_handle(std::uint32_t slot, PropId p, TrackHandle h);
  // The node's handle of channel `p`: a slot past the rows has none.
  [[nodiscard]] TrackHandle handle(std::uint32_t slot, PropId p) const {
    return slot < handles_.size() ? handles_[slot][p] : TrackHandle{};
  }
  void set_presence_desc(std::uint32_t slot, const PresenceDesc& desc);
  [[nodiscard]] const PresencePose& absent_pose(std::uint32_t slot) const {
    const SceneNode& n = nodes_[slot];
    return n.own_poses ? poses_[slot].absent : descs_.enter_pose(n.presence_desc);
  }
  [[nodiscard]] const PresencePose& present_pose(std::uint32_t slot) const {
    return nodes_[slot].own_poses ? poses_[slot].present : kIdentityPose;
  }
  // Takes the poses of `presence` as the node's, held apart only when they
  // are other than those of its description.
  void keep_poses(std::uint32_t slot, const PresenceRecord& presence);
  // A colour as its track's lanes; see `encoded_`.
  [[nodiscard]] MotionValue encoded(Color c);
  // The colour resting as a track of `kind` opened on it would rest: its
  // lanes, and the colour a read gives back from them.
  [[nodiscard]] RestingColours::Colour resting_colour(Color c, ValueKind kind);
  [[nodiscard]] bool valid_handle(std::uint32_t slot, PropId prop) const;
  [[nodiscard]] bool handle_moving(std::uint32_t slot, PropId prop) const;
  [[nodiscard]] bool skip_moving_goal(NodeId id, PropId prop, std::span<const float> lanes) const;
  // Whether the track moves toward the lanes already; false for none.
  [[nodiscard]] bool moving_toward(std::uint32_t track, std::span<const float> lanes) const;
  // The store's track of channel `prop` of the node at `slot`, whose id is
  // `id`: its handle's while that still names it, else looked up.
  [[nodiscard]] std::uint32_t track_of(std::uint32_t slot, NodeId id, PropId prop) const;
  [[nodiscard]] bool matches_base(std::uint32_t slot, PropId prop,
                                  std::span<const float> lanes) const;
  [[nodiscard]] bool equals_base(std::uint32_t slot, PropId prop,
                                 std::span<const float> lanes) const;
  [[nodiscard]] bool matches_base_color(std::uint32_t slot, PropId prop, Color c) const;
  void seed(std::uint32_t slot, PropId prop, ValueKind kind, std::size_t lanes);
  void retarget(std::uint32_t slot, PropId prop, ValueKind kind, std::span<const float> lanes,
                const MotionRequest& request);
  void write_now(std::uint32_t slot, PropId prop, ValueKind kind, std::span<const float> lanes);
  void animate_lanes(NodeId id, PropId prop, ValueKind kind, std::span<const float> lanes,
                     const MotionRequest& request, float duration, bool colour, Color c);
  void record_change(NodeId id, std::uint32_t bits, float duration);
  [[nodiscard]] static PhaseAnswer phase_of(const SceneNode& n) {
    switch (n.presence_state) {
      case PresenceState::Entering:
        return {PresencePhase::Entering, n.presence_epoch};
      case PresenceState::Exiting:
        return {PresencePhase::Exiting, n.presence_epoch};
      case PresenceState::Present:
        break;
    }
    return {PresencePhase::Present, n.presence_epoch};
  }
  void set_frame_now(std::uint32_t slot, Rect r);
  [[nodiscard]] Vec2 ancestor_origin(std::uint32_t slot) const;
  [[nodiscard]] float presence_value(std::uint32_t slot) const;
  void add_candidate(std::uint32_t slot);
  void count_exit(bool was, bool is) { exiting_ = exiting_ + (is ? 1u : 0u) - (was ? 1u : 0u); }
  // Inline: a first commit marks every node it inserts.
  [[gnu::always_inline]] void mark_dirty(std::uint32_t slot) {
    if (dirty_[slot] == 0) dirty_slots_.push_back(slot);
    dirty_[slot] = 1;
    any_dirty_ = true;
  }
  void record_pass();
  void record_whole_order();
  void record_dirty_nodes();
  bool record_and_compare(std::uint32_t slot, bool parent_changed);
  [[nodiscard]] bool mounted_at_rest(std::uint32_t slot) const;
  bool record_at_rest(std::uint32_t slot, bool parent_changed);
  bool record_mounted_in_full(std::uint32_t slot, bool parent_changed);
  bool record_in_order(std::uint32_t slot);
  template <bool kHoldsTracks>
  void record_node(std::uint32_t slot, bool parent_changed);
  [[nodiscard]] ChildInputs child_inputs(std::uint32_t slot) const;
  void end_travels();
  // Where the frame alone places the node, travel left out.
  [[nodiscard]] VisualRect frame_visual_rect(std::uint32_t slot) const;
  [[nodiscard]] bool ancestor_moving(std::uint32_t slot) const;
  void run_presence(std::uint32_t slot, const PresenceEvent& event);
  [[nodiscard]] bool enter_animates(std::uint32_t parent, bool animate, bool plain_fade,
                                    bool differs) const;

  MotionStore store_;
  std::vector<SceneNode> nodes_;
  // Beside the nodes, by slot; see SceneNode.
  std::vector<SceneLinks> links_;
  // Grown to a slot when it first holds a track, so that a first commit
  // mounts its nodes without writing them; a handle without a track reads
  // as the one it would have stored.
  std::vector<NodeHandles> handles_;
  // Read only while the node is travelling, and grown when a node starts a
  // travel: a tree where none travels never writes it.
  std::vector<TravelRecord> travels_;
  // By slot, read only while the node's `own_poses` is set, and grown when
  // a node first holds poses of its own: a node mounted and present, as
  // nearly all are, never writes them.
  std::vector<PresencePoses> poses_;
  RestingColours resting_colours_;
  PresenceDescs descs_;
  // The description the last mount held, and the descriptions' free count
  // then, for a mount whose presence is the same.
  struct MountPresence {
    std::uint32_t desc = kNone;
    std::uint64_t frees = 0;
  };
  MountPresence last_mount_;
  std::vector<RestingRecord> resting_;
  std::vector<std::uint32_t> free_slots_;
  base::NodeSlots owners_;
  // What `clean_run` found of the slot table; written by that query, so
  // that the next commit asking of the same rows does not read the table
  // again.
  mutable FollowingRuns following_;
  std::uint32_t first_root_ = kNone;
  std::uint32_t last_root_ = kNone;
  std::vector<std::uint32_t> order_;
  // Each slot's place in the order; kNone for a slot outside it.
  std::vector<std::uint32_t> order_place_;
  bool order_stale_ = false;
  // The slots marked dirty since the last record pass, each once while it
  // stays dirty; a slot freed since reads clean.
  std::vector<std::uint32_t> dirty_slots_;
  // By slot, 1 while a write since the node's last record waits on it.
  // Apart from the nodes, so that a commit asking whether thousands of
  // nodes are clean reads a byte of each rather than a line.
  std::vector<std::uint8_t> dirty_;
  // By slot, marks that a record pass clears as it ends: kReachedInPass
  // once the node's record in the pass moved its children's inputs;
  // kRecordedAtMount once the node was recorded at its mount since the last
  // pass, and kReachedAtMount too when that record moved them. Apart from
  // the nodes, so that a pass ends by clearing a few kilobytes rather than
  // walking every node again.
  static constexpr std::uint8_t kReachedInPass = 1;
  static constexpr std::uint8_t kReachedAtMount = 2;
  static constexpr std::uint8_t kRecordedAtMount = 4;
  std::vector<std::uint8_t> reaching_;
  // Whether `reaching_` holds a mount's mark.
  bool mount_marks_ = false;
  // Whether some node is dirty: the record pass has nothing to do without.
  bool any_dirty_ = false;
  // The live nodes whose presence is exiting.
  std::uint32_t exiting_ = 0;
  std::vector<FrameRecord> records_;
  std::vector<FrameRecord> saved_records_;
  std::vector<NodeId> removed_;
  std::size_t removed_reported_ = 0;
  std::vector<std::uint32_t> candidates_;
  std::vector<std::uint32_t> travel_list_;
  std::vector<ChangeRecord> changes_;
  bool skip_unchanged_ = false;
  bool step_records_ = true;
  std::unique_ptr<MotionTrace> trace_;
  SceneStep last_step_;
  // The colours encoded last, by their bits, with their lanes: a tree
  // shows a few colours over and over (a row's fill, its texts' colour),
  // and an encoding takes three cube roots. The colour read back from the
  // lanes is worked out once an entry, when a colour comes to rest.
  struct EncodedColor {
    std::array<std::uint32_t, 4> bits{};
    MotionValue lanes{};
    std::optional<Color> shown;
    bool held = false;
  };
  [[nodiscard]] EncodedColor& encoding(Color c);
  std::array<EncodedColor, 4> encoded_;
  std::uint32_t next_encoded_ = 0;  // the entry a new colour takes
};

}  // namespace tarn
