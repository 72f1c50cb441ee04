/*
 * Writes one JSON line per frame, mostly of what differs from the lines before. write_trace_frame
 * first asks moved_since_basis whether nothing but painted records changed; if so, the states of
 * those nodes are written alone. Otherwise it goes through all collected elements, then the gone
 * ones, the retargets and the motion tracks. Both ways end in write_line, which joins the lists
 * gathered in a FrameLine. The recorder carries the last written values and the basis from call to
 * call, so a value must be stored there whenever it is written.
 */
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/tooling/trace/trace_elements.h"
#include "tarn/tooling/trace/trace_json.h"
#include "tarn/tooling/trace/trace_recorder.h"

namespace tarn {
namespace {

using trace_json::append_float;
using trace_json::append_int;
using trace_json::append_string;
using trace_json::round_to_int;

// The position of a name is its bit in the runtime's live reasons: a value of 5 has bits 0 and 2
// set and gives "tracks" and "scroll". Reordering the names would mislabel the reasons.
constexpr std::array<std::string_view, 12> kLiveReasonNames = {
    "tracks", "growth",      "scroll", "reveal",       "loop",      "scale-settle",
    "video",  "text-flight", "live",   "virtual-fill", "text-fill", "icon-anim"};

// A frame's flags of the runtime that every element's state carries.
struct FrameFlags {
  // Set while the runtime has flights; it also makes write_gone record the last place of elements
  // that vanish.
  bool flight = false;
  bool commit = false;
};

// The members of one line, each a comma-separated list of items.
struct FrameLine {
  // Items are joined without the outer brackets, and a list left empty drops its member from the
  // line.
  std::string ai, e, g, m, retarget, sc, tk;
  // Ids of the elements that passed in this frame. write_gone and write_retargets treat an id
  // missing here as gone.
  std::unordered_set<std::uint32_t> seen;
};

void add_item(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

// Fixed-point values let states be compared exactly while changes too small to show are ignored:
// 12.341 and 12.344 both give 1234.
std::int64_t hundredths(float v) {
  return round_to_int(static_cast<double>(v) * 100.0);
}

// The visible rectangle's values are rounded in single precision.
std::int64_t visible_hundredths(float v) {
  // The product is formed and rounded as a float before it is widened, whereas hundredths
  // multiplies in double; the two can differ near a half.
  return round_to_int(static_cast<double>(std::round(v * 100.0f)));
}

// Undoes the fixed-point scaling: 1234 with a unit of 100 is written as 12.34.
void append_scaled(std::string& out, std::int64_t v, double unit) {
  append_float(out, static_cast<double>(v) / unit);
}

// A hidden element is left out even when everything is traced.
bool passes(const TraceRecorder& r, const TraceElement& e) {
  return !e.hidden && (r.trace_all || e.entry.key || e.entry.label);
}

// A difference of exactly half a unit does not count yet; one side beyond that is enough.
bool clipped(const Rect& a, const Rect& b) {
  return std::fabs(a.x - b.x) > 0.5f || std::fabs(a.y - b.y) > 0.5f ||
         std::fabs(a.width - b.width) > 0.5f || std::fabs(a.height - b.height) > 0.5f;
}

// Packs the state into one number: bits 0 and 1 hold the focus, or 1 while exiting, bit 2 inert,
// bit 3 clipped, bit 5 the text kind, bit 6 paints nothing, and the high word starts at bit 8. A
// selected, clipped text element with a visible focus ring and no other flags gives 2 + 8 + 32 +
// (32 << 8) = 8234. The parts are added, so each must stay within its own bits.
std::uint32_t state_bits(const TraceElement& e, bool is_clipped, bool paints_nothing,
                         FrameFlags flags) {
  // 34 is the selected bit, 32, together with bit 1, so an exiting element carries the selected
  // bit whether or not it was selected.
  std::uint32_t high = e.exiting != 0 ? 34u : static_cast<std::uint32_t>(e.selected) << 5;
  high |= e.state_word;
  // The frame's flags go into every state written, so a change of them can alter elements that did
  // not move. This is why moved_since_basis insists on equal flags. The commit's bits are
  // contained in 0x33 and add nothing during a flight.
  if (flags.flight) high |= 0x33;
  if (flags.commit) high |= 3;
  const std::uint32_t low = e.exiting != 0 ? 1u : e.focus;
  return low + ((e.inert != 0 ? 1u : 0u) << 2) + ((is_clipped ? 1u : 0u) << 3) + (e.kind << 5) +
         ((paints_nothing ? 1u : 0u) << 6) + (high << 8);
}

// Writes an element's definition when its id is new or its name, class or host differ from the
// stored one. Parent and role are not part of that comparison and go out along with it.
void define(TraceRecorder& r, const std::vector<TraceElement>& elements, const TraceElement& e,
            std::uint32_t id, FrameLine& line) {
  TraceDefinition d;
  d.name = e.entry.label ? *e.entry.label : e.entry.path;
  d.cls = e.class_host ? e.class_host->first : "tarn";
  d.host = e.class_host ? e.class_host->second : "tarn";
  const auto known = r.definitions.find(id);
  if (known != r.definitions.end() && known->second == d) return;
  std::string item = "{\"cls\":";
  append_string(item, d.cls);
  item += ",\"host\":";
  append_string(item, d.host);
  item += ",\"id\":";
  append_int(item, id);
  item += ",\"nm\":";
  append_string(item, d.name);
  // A parent that does not pass gets no definition of its own, so it is not named here. One that
  // passes stands earlier in the list and already went through define in this frame.
  if (e.parent && passes(r, elements[*e.parent])) {
    item += ",\"pv\":";
    append_int(item, intern_trace_key(r, elements[*e.parent].entry.path));
  }
  item += ",\"role\":";
  append_string(item, e.entry.role);
  item += '}';
  add_item(line.m, item);
  r.definitions.insert_or_assign(id, std::move(d));
}

// Whether `channel` is the channel `suffix` of the element named `name`.
bool channel_of(std::string_view channel, std::string_view name, std::string_view suffix) {
  // Compares in place, without building the joined name. The length check keeps prefix and suffix
  // from overlapping: "row.scale" has 9 characters, 3 of the name and 6 of the suffix.
  return channel.size() == name.size() + suffix.size() && channel.starts_with(name) &&
         channel.ends_with(suffix);
}

// Feeds the element's scale and blur to the recorder as two channels named after it, such as
// "row.scale" and "row.blur".
void sample_channels(TraceRecorder& r, const TraceElement& e, std::uint32_t id,
                     const std::string& name) {
  // A new id starts with two empty names, which `fresh` keeps from being cleared as old channels
  // below.
  auto [at, fresh] = r.channel_names.try_emplace(id);
  std::array<std::string, 2>& names = at->second;
  // An element keeps its name from line to line: its channels' names are
  // made again only when it changes.
  if (fresh || !channel_of(names[0], name, ".scale") || !channel_of(names[1], name, ".blur")) {
    std::array<std::string, 2> named = {name + ".scale", name + ".blur"};
    if (!fresh) {
      // After a rename from "a" to "b" nothing samples "a.scale" and "a.blur" for this element any
      // more, so they are cleared before the names are replaced.
      for (const std::string& old : names)
        if (old != named[0] && old != named[1]) r.channels.clear(old);
    }
    names = std::move(named);
  }
  r.channels.sample(names[0], "position", e.entry.scale);
  r.channels.set_owner(names[0], id, "ratio");
  r.channels.sample(names[1], "position", e.blur);
  r.channels.set_owner(names[1], id, "pt");
}

// An id missing from the stored offsets means an offset of zero, so an element that never scrolled
// writes nothing. Scrolling to 40.25 stores 4025; scrolling back to zero writes the zeros once and
// drops the entry.
void write_scroll(TraceRecorder& r, const TraceElement& e, std::uint32_t id, FrameLine& line) {
  const std::array<std::int64_t, 2> offset = {hundredths(e.scroll.x), hundredths(e.scroll.y)};
  const auto stored = r.scroll_offsets.find(id);
  const std::array<std::int64_t, 2> was =
      stored == r.scroll_offsets.end() ? std::array<std::int64_t, 2>{} : stored->second;
  if (offset == was) return;
  std::string item = "[";
  append_int(item, id);
  item += ',';
  append_scaled(item, offset[0], 100.0);
  item += ',';
  append_scaled(item, offset[1], 100.0);
  item += ']';
  add_item(line.sc, item);
  if (offset[0] != 0 || offset[1] != 0) {
    r.scroll_offsets.insert_or_assign(id, offset);
  } else {
    r.scroll_offsets.erase(id);
  }
}

// Writes the element's state when any rounded value differs from the last one stored for its id.
// Both the full and the short way use it, so the two compare against the same states.
void write_state(TraceRecorder& r, const TraceElement& e, std::uint32_t id, bool paints_nothing,
                 FrameFlags flags, FrameLine& line) {
  const Rect& rect = e.entry.frame;
  const Rect& visible = e.entry.visible_rect;
  const bool is_clipped = clipped(rect, visible);
  ElementTraceState s;
  s.x = hundredths(rect.x);
  s.y = hundredths(rect.y);
  s.width = hundredths(rect.width);
  s.height = hundredths(rect.height);
  // Opacity is kept in thousandths, unlike the other values: 0.5 becomes 500.
  s.opacity = round_to_int(static_cast<double>(e.entry.opacity) * 1000.0);
  s.aux = hundredths(e.aux);
  s.bits = state_bits(e, is_clipped, paints_nothing, flags);
  s.visible = {visible_hundredths(visible.x), visible_hundredths(visible.y),
               visible_hundredths(visible.width), visible_hundredths(visible.height)};
  // The visible rectangle takes part in the comparison even when it is not written.
  const auto known = r.states.find(id);
  if (known != r.states.end() && known->second == s) return;
  std::string item = "[";
  append_int(item, id);
  for (const std::int64_t v : {s.x, s.y, s.width, s.height}) {
    item += ',';
    append_scaled(item, v, 100.0);
  }
  item += ',';
  append_scaled(item, s.opacity, 1000.0);
  item += ',';
  append_scaled(item, s.aux, 100.0);
  item += ',';
  append_int(item, s.bits);
  // An item has 8 values, or 12 when clipped; bit 3 of the bits value tells which.
  if (is_clipped) {
    for (const std::int64_t v : s.visible) {
      item += ',';
      append_scaled(item, v, 100.0);
    }
  }
  item += ']';
  add_item(line.e, item);
  r.states.insert_or_assign(id, s);
}

// Drops what the recorder keeps of elements that had a state but were not seen in this frame.
// Their definitions stay: an element that returns under the same id, otherwise unchanged, writes
// its state again but no definition.
void write_gone(TraceRecorder& r, FrameFlags flags, FrameLine& line) {
  for (const std::uint32_t id : collect_gone_ids(r.states, line.seen)) {
    r.scroll_offsets.erase(id);
    if (const auto names = r.channel_names.find(id); names != r.channel_names.end()) {
      for (const std::string& name : names->second)
        r.channels.clear(name);
      r.channel_names.erase(names);
    }
    // Used without a check for the end, which relies on each gone id coming from the states. The
    // last rectangle has to be read before the entry is erased below.
    const auto state = r.states.find(id);
    if (flags.flight) {
      std::string item = "[";
      append_int(item, id);
      for (const std::int64_t v :
           {state->second.x, state->second.y, state->second.width, state->second.height}) {
        item += ',';
        append_scaled(item, v, 100.0);
      }
      item += ",20,0]";
      add_item(line.ai, item);
    }
    r.states.erase(state);
    std::string item;
    append_int(item, id);
    add_item(line.g, item);
  }
}

// Retargets: where the layout aims each traced node, and its motion's
// watched values and stamp; this runtime keeps neither, so both read 0.
void write_retargets(TraceRecorder& r, const Runtime& rt, FrameLine& line) {
  for (const RetainedNode& node : rt.tree.nodes) {
    // Looked up, not interned: a node that was never traced gets no id from this pass.
    const auto id_at = r.element_ids.find(node.path.view());
    if (id_at == r.element_ids.end()) continue;
    const std::uint32_t id = id_at->second;
    const auto ten_thousandths = [](float v) {
      return round_to_int(static_cast<double>(v) * 10000.0);
    };
    // The laid rectangle holds edges, so width and height are differences. From 10 to 110 gives an
    // x of 100000 and a width of 1000000.
    const std::array<std::int64_t, 7> values = {
        ten_thousandths(node.laid_rect[0]),
        ten_thousandths(node.laid_rect[1]),
        ten_thousandths(node.laid_rect[2] - node.laid_rect[0]),
        ten_thousandths(node.laid_rect[3] - node.laid_rect[1]),
        0,
        0,
        0};
    // The first sight of an id stores its values and writes nothing, as there is no earlier aim to
    // compare with.
    auto [at, fresh] = r.retargets.try_emplace(id, values);
    if (fresh) continue;
    const std::array<std::int64_t, 7>& was = at->second;
    // Bit 0 stands for x and bit 1 for y; `combined` adds bit 2 for width and bit 3 for height. A
    // node that moves right and grows wider gives low 1 and combined 5, written as [id,5,1].
    std::uint32_t low = (values[0] != was[0] || values[4] != was[4] ? 1u : 0u) |
                        (values[1] != was[1] || values[5] != was[5] ? 2u : 0u);
    if (values[6] != was[6]) low = 15;
    const std::uint32_t combined =
        low | (values[2] != was[2] ? 4u : 0u) | (values[3] != was[3] ? 8u : 0u);
    // `was` refers to this same entry, so the assignment must follow the comparisons.
    at->second = values;
    if (combined == 0) continue;
    std::string item = "[";
    append_int(item, id);
    item += ',';
    append_int(item, combined);
    item += ',';
    append_int(item, low);
    item += ']';
    add_item(line.retarget, item);
  }
  // An element that was hidden or gone for a frame starts afresh when it returns, without a
  // retarget against its old place.
  std::erase_if(r.retargets, [&](const auto& entry) { return !line.seen.contains(entry.first); });
}

// Active tracks are written on each full line, with no comparison to earlier ones. An owner
// without an id appears as a string, its path or "node:" and its number.
void write_tracks(const TraceRecorder& r, const Runtime& rt, FrameLine& line) {
  for (const MotionTrack& track : collect_motion_tracks(rt)) {
    std::string item = "[";
    if (const auto id = r.element_ids.find(track.owner); id != r.element_ids.end()) {
      append_int(item, id->second);
    } else {
      append_string(item, track.owner);
    }
    item += ',';
    append_string(item, track.channel);
    item += track.gpu ? ",1]" : ",0]";
    add_item(line.tk, item);
  }
}

// Has a side effect: the retarget statistics are reset once read, so each line reports what
// gathered since the one before. A second call for the same line would find zeros.
std::string quality(Runtime& rt, double cpu_ms) {
  const std::uint16_t reasons = rt.frame_state.live_reasons;
  std::uint64_t lanes = 0;
  float velocity_error = 0.0f;
  if (std::optional<RetargetStats>& stats = rt.motion.scene.store().retarget_stats()) {
    lanes = stats->lanes;
    velocity_error = stats->max_velocity_error;
    *stats = RetargetStats{};
  }
  std::string q = "{\"animating\":";
  q += reasons != 0 ? "true" : "false";
  q += ",\"cpu_ms\":";
  append_float(q, cpu_ms);
  // The scene keeps no layout check of its own yet: no edge is compared.
  q += ",\"position_error_px\":0.0,\"retarget_lanes\":";
  append_int(q, static_cast<std::int64_t>(lanes));
  q += ",\"scene_edges\":0,\"velocity_error_pt_s\":";
  append_float(q, static_cast<double>(velocity_error));
  q += ",\"why\":[";
  bool first = true;
  for (std::size_t bit = 0; bit < kLiveReasonNames.size(); ++bit) {
    if ((reasons & (1u << bit)) == 0) continue;
    if (!first) q += ',';
    first = false;
    append_string(q, kLiveReasonNames[bit]);
  }
  return q + "]}";
}

void add_member(std::string& out, std::string_view name, const std::string& list) {
  if (list.empty()) return;
  // `out` starts as the opening brace alone, so a length above 1 means a member is already there
  // and a comma is due.
  out += out.size() > 1 ? ",\"" : "\"";
  out += name;
  out += "\":[";
  out += list;
  out += ']';
}

// Which channels a line looks at: all of them, or none, when no element
// was sampled again and so none can have moved.
enum class LineChannels : std::uint8_t { Sampled, Unsampled };

// The line's members in byte order, from what this frame wrote.
void write_line(TraceRecorder& r, Runtime& rt, const FrameLine& line, LineChannels sampled,
                double t_ms, double cpu_ms, const FrameTiming& timing) {
  // The texts are taken out of the runtime, so each appears in one line only.
  std::string events;
  for (const std::string& text : std::exchange(rt.traces.trace_texts, {})) {
    if (!events.empty()) events += ',';
    append_string(events, text);
  }
  // An unsampled line leaves the recorder's channel sections untouched for a later sampled one.
  const MotionTrace::ChannelSections channels = sampled == LineChannels::Sampled
                                                    ? r.channels.take_channel_sections()
                                                    : MotionTrace::ChannelSections{};
  std::string out = "{";
  add_member(out, "ai", line.ai);
  add_member(out, "c", channels.values);
  add_member(out, "cg", channels.gone);
  add_member(out, "cm", channels.declared);
  add_member(out, "e", line.e);
  add_member(out, "ev", events);
  add_member(out, "g", line.g);
  if (std::holds_alternative<PressRecord>(rt.pointer.state.press)) {
    out += out.size() > 1 ? "," : "";
    out += "\"k\":1";
  }
  add_member(out, "m", line.m);
  // This member is always written, so the fixed commas of the members after it are correct even
  // when all earlier lists are empty.
  out += out.size() > 1 ? ",\"n\":1" : "\"n\":1";
  out += ",\"quality\":" + quality(rt, cpu_ms);
  add_member(out, "retarget", line.retarget);
  add_member(out, "sc", line.sc);
  out += ",\"t\":";
  // Time is rounded to thousandths of a millisecond: 16.66672 becomes 16.667.
  append_float(out, std::round(t_ms * 1000.0) / 1000.0);
  if (timing.target_ms) {
    out += ",\"target_ms\":";
    trace_json::append_plain(out, *timing.target_ms);
  }
  add_member(out, "tk", line.tk);
  out += "}\n";
  // Without a file the line is built and dropped, but the events, statistics and stored states
  // have moved on all the same.
  if (r.file) (void)std::fwrite(out.data(), 1, out.size(), r.file.get());
}

// By bits, so that a record paint left as it was compares equal even when
// it holds a NaN.
bool same_painted(const PaintedRecord& a, const PaintedRecord& b) {
  // Zero and minus zero differ by bits. That merely marks a node as moved; write_state then finds
  // equal rounded values.
  const auto bits = [](const PaintedRecord& p) {
    return std::array<std::uint32_t, 5>{
        std::bit_cast<std::uint32_t>(p.opacity), std::bit_cast<std::uint32_t>(p.rect.x),
        std::bit_cast<std::uint32_t>(p.rect.y), std::bit_cast<std::uint32_t>(p.rect.width),
        std::bit_cast<std::uint32_t>(p.rect.height)};
  };
  return bits(a) == bits(b);
}

std::array<float, 4> laid_of(const RetainedNode& n) {
  return n.laid_rect;
}

// The nodes paint drew elsewhere than the basis holds, with their
// subtrees, ascending; none when the frame differs in anything else, or in
// too many nodes for the look at them alone to pay.
std::optional<std::vector<std::uint32_t>> moved_since_basis(const TraceRecorder& r,
                                                            const Runtime& rt, FrameFlags flags) {
  // Checked after a whole subtree was added, so the list may pass this size before the answer
  // becomes none.
  constexpr std::size_t kMostMoved = 256;
  const TraceBasis& b = r.basis;
  const std::vector<RetainedNode>& nodes = rt.tree.nodes;
  const std::vector<PaintedRecord>& painted = rt.paint.painted;
  // The short way writes no definitions, scroll offsets, gone elements, retargets or tracks, so
  // whatever could change those has to rule it out here. The size checks also keep the indexing
  // into the basis below within bounds.
  const bool same_frame =
      b.valid && b.apply_count == rt.commit.apply_count && b.painted.size() == painted.size() &&
      b.laid.size() == nodes.size() && painted.size() <= nodes.size() && b.flight == flags.flight &&
      b.commit == flags.commit && rt.traces.trace_texts.empty() &&
      b.pressed == std::holds_alternative<PressRecord>(rt.pointer.state.press) &&
      b.focused == rt.focus_state.focus.focused_key &&
      b.focus_visible == rt.focus_state.focus.focus_visible &&
      rt.motion.scene.store().active_tracks().empty() &&
      b.scroll_hash == rt.scroll.states.offsets_hash();
  if (!same_frame) return std::nullopt;
  std::vector<std::uint32_t> moved;
  // Adds a changed node with its subtree, and answers false once the list is too long. Indexes
  // must come in ascending order: one below the last listed node is taken as already covered.
  const auto look_at = [&](std::uint32_t i) {
    if (i >= painted.size() || same_painted(painted[i], b.painted[i])) return true;
    const std::uint32_t end = static_cast<std::uint32_t>(subtree_end(nodes, i)) + 1;
    // Starts after what is listed: with 3 to 7 present, a changed node 5 whose subtree ends at 7
    // adds nothing, and a changed node 9 starts at 9.
    for (std::uint32_t k = moved.empty() || moved.back() < i ? i : moved.back() + 1; k < end; ++k)
      moved.push_back(k);
    return moved.size() <= kMostMoved;
  };
  // Within one commit the paint says which records its passes rewrote: a
  // frame of the basis's pass moved nothing, one of the next pass only
  // what that pass rewrote.
  const PaintedChanges& changes = rt.paint.painted_changes;
  if (changes.pass == b.paint_pass) return moved;
  // With a basis of pass 41, pass 42 is answered from the rewritten list, while pass 43 has to
  // compare all records. An empty list is still an answer and gives a line without states.
  if (changes.pass == b.paint_pass + 1 && !changes.all) {
    for (const std::uint32_t i : changes.rewritten)
      if (!look_at(i)) return std::nullopt;
    return moved;
  }
  // A changed layout needs write_retargets, which the short way skips. The comparison is by value,
  // so a NaN here leads to the full frame.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (b.laid[i] != laid_of(nodes[i])) return std::nullopt;
  for (std::uint32_t i = 0; i < painted.size(); ++i)
    if (!look_at(i)) return std::nullopt;
  return moved;
}

// Stores what moved_since_basis compares with, after a full line. A condition added there on a
// stored value needs its counterpart here.
void keep_basis(TraceRecorder& r, const Runtime& rt, FrameFlags flags) {
  TraceBasis& b = r.basis;
  b.valid = true;
  b.apply_count = rt.commit.apply_count;
  b.scroll_hash = rt.scroll.states.offsets_hash();
  b.focused = rt.focus_state.focus.focused_key;
  b.focus_visible = rt.focus_state.focus.focus_visible;
  b.pressed = std::holds_alternative<PressRecord>(rt.pointer.state.press);
  b.flight = flags.flight;
  b.commit = flags.commit;
  b.paint_pass = rt.paint.painted_changes.pass;
  b.painted.assign(rt.paint.painted.begin(), rt.paint.painted.end());
  b.laid.resize(rt.tree.nodes.size());
  for (std::size_t i = 0; i < rt.tree.nodes.size(); ++i)
    b.laid[i] = laid_of(rt.tree.nodes[i]);
}

// The states of the moved nodes alone. A node that comes into the trace
// or leaves it needs the whole frame; answers false then, having written
// nothing.
bool write_moved_states(TraceRecorder& r, const Runtime& rt, std::span<const std::uint32_t> moved,
                        FrameFlags flags, FrameLine& line) {
  struct Moved {
    TraceElement element;
    std::uint32_t id = 0;
    std::uint32_t index = 0;
  };
  // Gathered first and written after the loop, because write_state changes the recorder at once
  // and a later node may still call for the full frame.
  std::vector<Moved> traced;
  for (const std::uint32_t i : moved) {
    std::optional<TraceElement> e = collect_trace_element(rt, i);
    if (!e) continue;
    const auto id = r.element_ids.find(e->entry.path);
    // Known means that the element has an id and a state from an earlier line.
    const bool known = id != r.element_ids.end() && r.states.contains(id->second);
    // A node that fades from 0.5 to 0.001 falls below the drawn threshold: it is known but no
    // longer passes, so the full frame must report it gone. A node that is neither known nor
    // passing is skipped.
    if (passes(r, *e) != known) return false;
    if (known) traced.push_back({std::move(*e), id->second, i});
  }
  for (const Moved& m : traced)
    write_state(r, m.element, m.id, paints_nothing(rt.tree.nodes, m.index), flags, line);
  return true;
}

// Only the moved nodes' painted records differ from the basis.
void keep_moved_basis(TraceRecorder& r, const Runtime& rt, std::span<const std::uint32_t> moved) {
  for (const std::uint32_t i : moved)
    if (i < rt.paint.painted.size()) r.basis.painted[i] = rt.paint.painted[i];
  // Moving the pass forward lets the next paint pass be answered from its rewritten list; left
  // behind, the basis would soon be two passes old and need the full comparison.
  r.basis.paint_pass = rt.paint.painted_changes.pass;
}

}  // namespace

void write_trace_frame(TraceRecorder& r, Runtime& rt, double t_ms, double cpu_ms,
                       const FrameTiming& timing) {
  const FrameFlags flags{!rt.motion.flights.entries.empty(), rt.commit.frame_flags != 0};
  FrameLine line;
  // When write_moved_states answers false, `line` is still empty and the full way below can go on
  // using it.
  if (const std::optional<std::vector<std::uint32_t>> moved = moved_since_basis(r, rt, flags);
      moved && write_moved_states(r, rt, *moved, flags, line)) {
    write_line(r, rt, line, LineChannels::Unsampled, t_ms, cpu_ms, timing);
    keep_moved_basis(r, rt, *moved);
    return;
  }
  const std::vector<TraceElement> elements = collect_trace_elements(rt, r.trace_all);
  for (const TraceElement& e : elements) {
    if (!passes(r, e)) continue;
    const std::uint32_t id = intern_trace_key(r, e.entry.path);
    // Must be complete before write_gone and write_retargets run, or live elements would be
    // dropped from the recorder.
    line.seen.insert(id);
    define(r, elements, e, id, line);
    sample_channels(r, e, id, e.entry.label ? *e.entry.label : e.entry.path);
    write_scroll(r, e, id, line);
    write_state(r, e, id, paints_nothing(rt.tree.nodes, e.index), flags, line);
  }
  write_gone(r, flags, line);
  write_retargets(r, rt, line);
  // Runs after the loop, so that tracks of elements first traced in this frame already find their
  // ids.
  write_tracks(r, rt, line);
  write_line(r, rt, line, LineChannels::Sampled, t_ms, cpu_ms, timing);
  // Kept once the full line is written; from here on the stored states and the basis describe the
  // same frame.
  keep_basis(r, rt, flags);
}

}  // namespace tarn
