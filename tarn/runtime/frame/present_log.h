#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct PublishedSurfaceStats;

struct PresentReport {
  std::uint64_t frame_id = 0;
  std::optional<Instant> at;  // none: presented at an unknown instant
};

// The window's present-time source: the window host fills it from its
// present path and the log drains it.
class PresentSource {
 public:
  virtual ~PresentSource() = default;
  // Appends, in order, the reports that became known since the last call.
  virtual void take_reports(std::vector<PresentReport>& out) = 0;
};

enum class PresentState : std::uint8_t { NotPresented, Pending, Presented, PresentUnknown };

// One recorded frame whose line is not written yet.
struct PendingLine {
  PresentState present = PresentState::NotPresented;
  std::uint64_t frame_id = 0;
  double present_ms = 0.0;  // since the log's start; Presented only
  std::string text;         // the JSON object so far, without its closing brace
  std::uint32_t age = 0;    // later frames queued since this one
  bool in_interval = false;
};

struct PercentileSummary {
  double p50 = 0.0;
  double p95 = 0.0;
  double max = 0.0;

  friend bool operator==(const PercentileSummary&, const PercentileSummary&) = default;
};

// The median, the 95th percentile by nearest rank, and the largest value;
// none for an empty list.
[[nodiscard]] std::optional<PercentileSummary> percentile_summary(std::vector<double> values);

// A window's present-time log: JSON lines, a header then one line per frame,
// each frame's line completed with when that frame reached the screen and
// how long after the previous one. Lines are written in frame order; the
// file's errors are never reported. On release the log prints its report:
// the surface statistics, the application's line and a summary of the file.
// Main thread only.
class PresentLog {
 public:
  struct Options {
    std::shared_ptr<PresentSource> source;
    Instant start;
    std::shared_ptr<const PublishedSurfaceStats> surface_stats;
    std::function<std::string()> app_stats;
  };

  // A log that writes no file.
  explicit PresentLog(Options options);
  // A log writing to a new file at `path`.
  static base::Result<std::unique_ptr<PresentLog>> create(const std::filesystem::path& path,
                                                          Options options);
  PresentLog(const PresentLog&) = delete;
  PresentLog& operator=(const PresentLog&) = delete;
  // Prints the report on the standard error stream unless it was taken.
  ~PresentLog();

  // The frame recorder's side: the header line, and each frame's line,
  // which ages every line queued before it.
  void write_header(std::string_view line);
  void queue_line(PendingLine line);

  void collect_presents();
  void write_due_lines(bool final);
  // Waits up to 150 ms for pending presents, then writes every line.
  void flush_final();

  // Runs the report once and answers its text; later calls answer "".
  std::string take_report();

  [[nodiscard]] const std::deque<PendingLine>& pending() const { return pending_; }

 private:
  struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  void append_present_fields(PendingLine& line);
  void write_text(std::string_view text);
  [[nodiscard]] bool has_pending_present() const;
  [[nodiscard]] std::string file_summary();

  Options options_;
  std::unique_ptr<std::FILE, FileClose> file_;
  std::vector<char> buffer_;
  std::filesystem::path path_;
  std::optional<double> previous_present_;
  std::deque<PendingLine> pending_;
  std::vector<PresentReport> reports_;
  bool reported_ = false;
};

}  // namespace tarn
