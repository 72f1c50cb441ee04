#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarn-motion/ids.h"
#include "tarn-motion/store/store.h"

namespace tarn {

struct FrameRecord;
struct ChangeRecord;

struct TraceChannel {
  std::optional<double> current;
  std::optional<double> previous;  // the value last written
  std::string name;
  std::string kind;  // "level", "phase" or "position"
  std::uint32_t owner = 0;
  std::optional<std::string> unit;
  bool declared = false;
};

// A JSON-lines record of what the motion scene did, one line per step, for
// developer tooling. Sink failures are the sink's business: lines are lost,
// tracing goes on.
class MotionTrace {
 public:
  using Sink = std::function<void(std::string_view line)>;

  MotionTrace(Sink sink, double fps, float scale)
      : sink_(std::move(sink)), fps_(fps), scale_(scale) {}

  void sample(std::string_view name, std::string_view kind, float value);
  void set_owner(std::string_view name, std::uint32_t owner, std::string_view unit);
  void clear(std::string_view name);
  bool set_label(NodeId id, std::optional<std::pair<std::string, std::string>> label);
  void write_frame(double time, std::span<const FrameRecord> records,
                   std::span<const MotionEvent> events, std::span<const ChangeRecord> changes,
                   std::span<const NodeId> removed);
  // The channel members of one line, each a comma-separated list: the
  // values that changed (`c`), the channels gone (`cg`) and the channels
  // first declared (`cm`). Taking them moves every channel on a line.
  struct ChannelSections {
    std::string values, gone, declared;
  };
  ChannelSections take_channel_sections();
  // Appends the channel members (`cm`, `c`, `cg`) to a line being built.
  void flush_channels(std::string& line);

  std::unordered_map<NodeId, std::string> names;
  std::string default_class;
  std::string default_host;

 private:
  struct Descriptor {
    std::string name, cls, host;
    friend bool operator==(const Descriptor&, const Descriptor&) = default;
  };

  std::uint32_t compact_id(NodeId id);

  Sink sink_;
  double fps_;
  float scale_;
  bool started_ = false;
  double last_ms_ = 0;
  std::string line_;
  std::vector<TraceChannel> channels_;
  std::unordered_map<std::string, std::size_t> channel_index_;
  std::unordered_map<NodeId, std::uint32_t> ids_;
  std::unordered_map<std::uint32_t, std::array<double, 12>> last_geometry_;
  std::unordered_map<NodeId, std::pair<std::string, std::string>> labels_;
  std::unordered_map<NodeId, Descriptor> descriptors_;
};

}  // namespace tarn
