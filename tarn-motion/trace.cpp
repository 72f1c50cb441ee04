/*
 * Builds one JSON line per step and passes it to the sink, writing mostly what differs from
 * earlier lines. Between frames, samples, owners and labels only update stored state; write_frame
 * then compares that state and the given records with what was last written, and appends the
 * sections that have content. Nodes and channels appear under small numbers that stay the same for
 * the life of the trace, so a reader can join later lines to earlier declarations.
 */
#include "tarn-motion/trace.h"

#include <charconv>
#include <cmath>
#include <concepts>

#include <fmt/format.h>

#include "base/fatal.h"
#include "tarn-motion/frame_record.h"

namespace tarn {

namespace {

// Shortest decimal that reads back as the same value, never with an exponent.
void append_number(std::string& out, std::uint32_t v) {
  out += fmt::format("{}", v);
}

template <std::floating_point F>
void append_number(std::string& out, F v) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // Fixed notation can be long: the largest double has 309 digits and the tiniest values need
  // under 330 characters, so 400 holds any finite value.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

void append_string(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    // As unsigned, the bytes of multi-byte UTF-8 characters are 0x80 or more and pass through
    // unchanged; a signed char would be negative and fall into the control character branch.
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      out += fmt::format("\\u{:04x}", c);
    } else {
      out += ch;
    }
  }
  out += '"';
}

// Rounds to steps of 1/k, with halves going away from zero: 3.004 with k = 100 becomes 300.4, then
// 300, then 3.
double round_to(double v, double k) {
  return std::round(v * k) / k;
}

// NaN marks an absent mask in the stored geometry. With plain equality it would differ from itself
// and every unmasked node would be written on every line.
bool same_number(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

// Stores the value for the next line; several samples between two lines leave just the last. A
// value that isn't finite is ignored before anything else, so the channel keeps its earlier value.
void MotionTrace::sample(std::string_view name, std::string_view kind, float value) {
  if (!std::isfinite(value)) return;
  if (kind != "level" && kind != "phase" && kind != "position") {
    base::fatal("unknown trace channel kind");
  }
  std::string key(name);
  auto it = channel_index_.find(key);
  if (it == channel_index_.end()) {
    // The index is the size before the push below, so it names the new element. Channels are never
    // removed, which keeps index + 1 valid as the id on the lines.
    it = channel_index_.emplace(key, channels_.size()).first;
    TraceChannel c;
    c.name = key;
    c.kind = std::string(kind);
    channels_.push_back(std::move(c));
  }
  // Looked up after the push, which may have moved the vector's elements.
  TraceChannel& c = channels_[it->second];
  if (c.kind != kind) {
    c.kind = std::string(kind);
    c.declared = false;
  }
  // Rounding here rather than when writing means that changes lost at four decimals also compare
  // as equal and write nothing.
  c.current = std::round(static_cast<double>(value) * 10000.0) / 10000.0;
}

// Has an effect only on a channel that was sampled before. A real change clears `declared`, so the
// channel is described again under the same id once it has a value.
void MotionTrace::set_owner(std::string_view name, std::uint32_t owner, std::string_view unit) {
  auto it = channel_index_.find(std::string(name));
  if (it == channel_index_.end()) return;
  TraceChannel& c = channels_[it->second];
  if (c.owner == owner && c.unit && *c.unit == unit) return;
  c.owner = owner;
  c.unit = std::string(unit);
  c.declared = false;
}

void MotionTrace::clear(std::string_view name) {
  auto it = channel_index_.find(std::string(name));
  // `previous` is left alone: it tells the next line to report the channel as gone. A channel
  // cleared before its value was ever written leaves no mark.
  if (it != channel_index_.end()) channels_[it->second].current.reset();
}

// Sets the class and host texts of a node, or drops them when `label` is empty, and returns
// whether anything changed. The next line that has a record for the node picks the change up by
// comparing descriptors.
bool MotionTrace::set_label(NodeId id, std::optional<std::pair<std::string, std::string>> label) {
  auto it = labels_.find(id);
  if (!label) {
    if (it == labels_.end()) return false;
    labels_.erase(it);
    return true;
  }
  if (it != labels_.end() && it->second == *label) return false;
  labels_[id] = std::move(*label);
  return true;
}

std::uint32_t MotionTrace::compact_id(NodeId id) {
  // Numbers start at 1 in order of first use. Entries stay after a node is removed, so a node that
  // returns keeps its number.
  auto [it, inserted] = ids_.try_emplace(id, static_cast<std::uint32_t>(ids_.size() + 1));
  return it->second;
}

void MotionTrace::write_frame(double time, std::span<const FrameRecord> records,
                              std::span<const MotionEvent> events,
                              std::span<const ChangeRecord> changes,
                              std::span<const NodeId> removed) {
  std::string& l = line_;
  l.clear();
  // Seconds become milliseconds with three decimals.
  double ms = round_to(time * 1000.0, 1000.0);
  double frames = 1;
  // Frames elapsed since the last line, at least 1 even if time stood still or ran backwards: 100
  // ms at 60 fps gives 6.
  if (started_) frames = std::max(std::round((ms - last_ms_) / (1000.0 / fps_)), 1.0);
  l += "{\"t\":";
  append_number(l, ms);
  l += ",\"n\":";
  append_number(l, frames);
  l += ",\"sc\":";
  append_number(l, scale_);

  if (!events.empty()) {
    l += ",\"ev\":[";
    bool first = true;
    auto item = [&](const std::string& text) {
      if (!first) l += ',';
      first = false;
      append_string(l, text);
    };
    for (const MotionEvent& e : events) {
      if (auto* d = std::get_if<TokenDone>(&e)) {
        item(fmt::format("completed #{}{}", d->token, d->completed ? "" : " (replaced)"));
      } else {
        auto& s = std::get<TrackSettled>(e);
        item(fmt::format("settled {}:{}", s.owner, s.prop));
      }
    }
    l += ']';
  }

  auto record_of = [&](NodeId id) -> const FrameRecord* {
    for (const FrameRecord& r : records) {
      if (r.owner == id) return &r;
    }
    return nullptr;
  };
  if (!changes.empty()) {
    l += ",\"ai\":[";
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const ChangeRecord& c = changes[i];
      // A change whose node has no record this frame is still written, with a box of zeros.
      const FrameRecord* r = record_of(c.id);
      float box[4] = {0, 0, 0, 0};
      if (r != nullptr) {
        const float raw[4] = {r->x, r->y, r->width, r->height};
        for (int k = 0; k < 4; ++k)
          box[k] = static_cast<float>(round_to(raw[k], 100.0));
      }
      if (i > 0) l += ',';
      l += '[';
      append_number(l, compact_id(c.id));
      for (float v : box) {
        l += ',';
        append_number(l, v);
      }
      l += ',';
      append_number(l, c.bits);
      l += ',';
      // Seconds to whole milliseconds, so 0.25 is written as 250.
      append_number(l, static_cast<float>(std::round(static_cast<double>(c.duration) * 1000.0)));
      l += ']';
    }
    l += ']';
  }

  // One pass over the records fills both lists, which are appended afterwards as separate
  // sections.
  std::string descriptors;
  std::string geometry;
  for (const FrameRecord& r : records) {
    std::uint32_t id = compact_id(r.owner);
    Descriptor d;
    auto name = names.find(r.owner);
    d.name = name != names.end() ? name->second : fmt::format("{}", r.owner);
    auto label = labels_.find(r.owner);
    d.cls = label != labels_.end() ? label->second.first : default_class;
    d.host = label != labels_.end() ? label->second.second : default_host;
    auto last = descriptors_.find(r.owner);
    if (last == descriptors_.end() || !(last->second == d)) {
      descriptors += descriptors.empty() ? "{" : ",{";
      descriptors += "\"id\":";
      append_number(descriptors, id);
      descriptors += ",\"cls\":";
      append_string(descriptors, d.cls);
      descriptors += ",\"nm\":";
      append_string(descriptors, d.name);
      descriptors += ",\"host\":";
      append_string(descriptors, d.host);
      if (r.parent) {
        descriptors += ",\"pv\":";
        append_number(descriptors, compact_id(*r.parent));
      }
      descriptors += '}';
      descriptors_[r.owner] = std::move(d);
    }

    const auto& m = r.mask;
    // The mask holds insets from the left, top, right and bottom edges, and counts once any of
    // them exceeds 0.25. With x = 10, width = 100 and insets of 5 left and right, the visible part
    // starts at 15 and is 90 wide; insets larger than the box give a size of 0.
    bool masked = m[0] > 0.25f || m[1] > 0.25f || m[2] > 0.25f || m[3] > 0.25f;
    double nan = std::nan("");
    std::array<double, 12> g = {
        r.x, r.y, r.width, r.height, r.opacity, r.radii[0], static_cast<double>(r.flags),
        nan, nan, nan,     nan,      0.0};
    if (masked) {
      g[7] = r.x + m[0];
      g[8] = r.y + m[1];
      g[9] = std::max(r.width - m[0] - m[2], 0.0f);
      g[10] = std::max(r.height - m[1] - m[3], 0.0f);
    }
    for (double& v : g)
      v = round_to(v, 100.0);
    // Compared with the geometry last written, not with the last frame, so slow drift still shows:
    // from 3, a move to 3.004 is skipped and one to 3.008 is written as 3.01.
    auto stored = last_geometry_.find(id);
    bool same = stored != last_geometry_.end();
    for (std::size_t k = 0; same && k < g.size(); ++k)
      same = same_number(stored->second[k], g[k]);
    if (same) continue;
    last_geometry_[id] = g;
    geometry += geometry.empty() ? "[" : ",[";
    append_number(geometry, id);
    const double numbers[] = {round_to(r.x, 100.0),        round_to(r.y, 100.0),
                              round_to(r.width, 100.0),    round_to(r.height, 100.0),
                              round_to(r.opacity, 1000.0), round_to(r.radii[0], 100.0)};
    for (double v : numbers) {
      geometry += ',';
      append_number(geometry, v);
    }
    geometry += ',';
    append_number(geometry, r.flags);
    // An entry has 8 numbers without a mask and 12 with one.
    if (masked) {
      for (int k = 7; k < 11; ++k) {
        geometry += ',';
        append_number(geometry, g[k]);
      }
    }
    geometry += ']';
  }
  if (!descriptors.empty()) l += ",\"m\":[" + descriptors + "]";
  if (!geometry.empty()) l += ",\"e\":[" + geometry + "]";

  if (!removed.empty()) {
    l += ",\"g\":[";
    for (std::size_t i = 0; i < removed.size(); ++i) {
      std::uint32_t id = compact_id(removed[i]);
      // Forgetting the geometry makes a returning node write it again. This must follow the loop
      // over the records, which could otherwise store it anew.
      last_geometry_.erase(id);
      if (i > 0) l += ',';
      append_number(l, id);
    }
    l += ']';
  }
  flush_channels(l);
  l += "}\n";
  // The view points into `line_`, which the next call overwrites, so a sink that keeps the text
  // must copy it.
  if (sink_) sink_(l);
  started_ = true;
  last_ms_ = ms;
}

// Advances the state of the channels as it reads them: a second call without new samples returns
// empty lists, and a line written after a direct call lacks what that call took.
MotionTrace::ChannelSections MotionTrace::take_channel_sections() {
  ChannelSections out;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    TraceChannel& c = channels_[i];
    auto id = static_cast<std::uint32_t>(i + 1);
    if (c.current && !c.declared) {
      // Members in byte order, as every line's are.
      out.declared += out.declared.empty() ? "{" : ",{";
      out.declared += "\"id\":";
      append_number(out.declared, id);
      out.declared += ",\"kind\":";
      append_string(out.declared, c.kind);
      out.declared += ",\"name\":";
      append_string(out.declared, c.name);
      if (c.unit) {
        out.declared += ",\"owner\":";
        append_number(out.declared, c.owner);
        out.declared += ",\"unit\":";
        append_string(out.declared, *c.unit);
      }
      out.declared += '}';
      c.declared = true;
    }
    // An empty `previous` differs from any value, so a channel's first value, or its first after a
    // clear, is always written.
    if (c.current && c.current != c.previous) {
      out.values += out.values.empty() ? "[" : ",[";
      append_number(out.values, id);
      out.values += ',';
      append_number(out.values, *c.current);
      out.values += ']';
    } else if (!c.current && c.previous) {
      if (!out.gone.empty()) out.gone += ',';
      append_number(out.gone, id);
    }
    c.previous = c.current;
  }
  return out;
}

void MotionTrace::flush_channels(std::string& line) {
  const ChannelSections s = take_channel_sections();
  if (!s.declared.empty()) line += ",\"cm\":[" + s.declared + "]";
  if (!s.values.empty()) line += ",\"c\":[" + s.values + "]";
  if (!s.gone.empty()) line += ",\"cg\":[" + s.gone + "]";
}

}  // namespace tarn
