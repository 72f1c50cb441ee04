#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarn {

// Interned names may move to the exporter thread: the count is atomic.
using TraceName = std::shared_ptr<const std::string>;

struct NamedTrace {
  std::uint64_t hash = 0;
  TraceName name;
};

// The route and control names of one runtime, each stored once under its
// hash. Lookups compare the hash alone: two names of one hash share the
// first one's entry.
struct TraceNameTable {
  std::unordered_map<std::uint64_t, TraceName> names;
  // Reused for every name built, so a name seen before allocates nothing.
  std::string scratch;
};

// The same bytes give the same hash in every run.
std::uint64_t trace_name_hash(std::string_view bytes);

NamedTrace intern_trace_name(TraceNameTable& table, std::string_view text);
// The last three counting components of the route path, "root" when none;
// with a modal layer open, "+modal:" and its root's last component ("*"
// when it has none).
NamedTrace route_trace_name(TraceNameTable& table, std::optional<std::string_view> route,
                            std::optional<std::string_view> modal);
// The control's key path, its last four counting components masked.
NamedTrace write_trace_text(TraceNameTable& table, std::string_view control);

// Appends `path` to `out` with at most `keep` counting components (not
// empty, not starting with "#"): free text as "~", digit runs as "*", other
// characters outside "-._:" as "_", and each component cut to 32 bytes.
void append_trace_path(std::string& out, std::string_view path, std::size_t keep);

}  // namespace tarn
