/*
 * Opens the trace file, writes its header line, hands out element ids and shuts the trace down.
 * create_trace_recorder comes first, since it installs the file together with its buffer; the
 * destructor later runs the end report, flushes and closes. The id and state tables live in the
 * recorder and carry over from one frame to the next.
 */
#include "tarn/tooling/trace/trace_recorder.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "tarn/tooling/dev_options.h"
#include "tarn/tooling/trace/trace_json.h"

namespace tarn {

TraceRecorder::~TraceRecorder() {
  end_trace_report(*this);
  // Members are destroyed in reverse order of declaration, so without the explicit reset below the
  // buffer would go while the stream still used it.
  if (file) (void)std::fflush(file.get());
  // Closed before its buffer goes.
  file.reset();
}

std::unique_ptr<TraceRecorder> create_trace_recorder(const std::filesystem::path& path, float width,
                                                     float height, double hz, float scale,
                                                     std::string_view clock) {
  // A folder that cannot be made shows up as a failed open just below, and that error is the one
  // reported.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  auto recorder = std::make_unique<TraceRecorder>();
  recorder->file.reset(std::fopen(path.c_str(), "wb"));
  if (!recorder->file) {
    // Copied first, because building the message may change errno.
    const int error = errno;
    exit_with_message(path.native() + ": " + std::strerror(error));
  }
  // The buffer has to be installed before the first write to the stream.
  recorder->buffer = std::make_unique<char[]>(TraceRecorder::kBufferBytes);
  (void)std::setvbuf(recorder->file.get(), recorder->buffer.get(), _IOFBF,
                     TraceRecorder::kBufferBytes);
  // The keys are in alphabetical order, which is why the optional timestamp sits between scale and
  // type.
  std::string line = "{\"clock\":";
  trace_json::append_string(line, clock);
  line += ",\"height\":";
  trace_json::append_float(line, static_cast<double>(height));
  line += ",\"hz\":";
  trace_json::append_float(line, hz);
  line += R"(,"launch":"tarn","platform":"tarn","scale":)";
  trace_json::append_float(line, static_cast<double>(scale));
  if (clock == "wall") line += R"(,"timestamp":"cpu-submit")";
  line += R"(,"type":"header","units":"pt","width":)";
  trace_json::append_float(line, static_cast<double>(width));
  line += "}\n";
  (void)std::fwrite(line.data(), 1, line.size(), recorder->file.get());
  return recorder;
}

void pace_frame(TraceRecorder&, std::chrono::nanoseconds) {}

void end_trace_report(TraceRecorder& recorder) {
  // Without surface statistics the application's own report is skipped too.
  if (!recorder.surface_stats) return;
  const SurfaceSnapshot snapshot =
      surface_stats_snapshot(*recorder.surface_stats, std::chrono::steady_clock::now());
  const std::string line = "tarn: frames " + surface_stats_line(snapshot) + "\n";
  (void)std::fwrite(line.data(), 1, line.size(), recorder.report_stream);
  if (recorder.app_report) recorder.app_report(snapshot);
}

std::uint32_t intern_trace_key(TraceRecorder& recorder, std::string_view path) {
  if (const auto known = recorder.element_ids.find(path); known != recorder.element_ids.end())
    return known->second;
  // Ids stay dense because entries are not removed: after three paths the next new one gets 4.
  const auto next = static_cast<std::uint32_t>(recorder.element_ids.size() + 1);
  return recorder.element_ids.emplace(std::string(path), next).first->second;
}

std::vector<std::uint32_t> collect_gone_ids(
    const std::map<std::uint32_t, ElementTraceState>& states,
    const std::unordered_set<std::uint32_t>& seen) {
  std::vector<std::uint32_t> gone;
  // The map is ordered by id, so the result is ascending.
  for (const auto& [id, state] : states)
    if (!seen.contains(id)) gone.push_back(id);
  return gone;
}

}  // namespace tarn
