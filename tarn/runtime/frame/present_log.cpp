/*
 * Holds each frame's JSON line in a queue until its present time is known, then completes and
 * writes it. Reports from the present source are matched to queued lines by frame id, and
 * write_due_lines releases lines from the head only, which keeps the file in frame order and lets
 * each interval be taken from the line before. The final report flushes the queue, reads the file
 * back from disk and computes its summary from the parsed lines. Callers should collect presents
 * before writing due lines, or a known time may miss its line.
 */
#include "tarn/runtime/frame/present_log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "platform/json/reader.h"
#include "tarn/runtime/frame/surface_stats.h"

namespace tarn {
namespace {

// A Pending line at the head holds the queue back while it is this young.
constexpr std::uint32_t kPendingHoldAge = 31;
// The two give flush_final at most about 75 sleeps (150 / 2) before it writes what it has.
constexpr auto kFinalWait = std::chrono::milliseconds(150);
constexpr auto kFinalPoll = std::chrono::milliseconds(2);
// Used when the header has no hz above zero.
constexpr double kDefaultHz = 60.0;
constexpr double kBunchedMs = 2.0;
constexpr std::size_t kWriterBuffer = 8 * 1024;

// Milliseconds rounded half away from zero to 1/1000.
double round_thousandths(double ms) {
  return std::round(ms * 1000.0) / 1000.0;
}

// The shortest plain decimal that reads back as the same double: no
// exponent, no fraction for whole values.
std::string plain_number(double value) {
  // Fixed notation needs the room: the largest double has 309 digits, and the smallest have over
  // 300 zeros after the point.
  char text[400];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (ec != std::errc()) return "null";
  return std::string(text, end);
}

double ms_since(Instant start, Instant at) {
  return std::chrono::duration<double, std::milli>(at - start).count();
}

std::optional<double> number_member(const json::Value& object, std::string_view key) {
  const json::Value* v = json::member(object, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::string summary_text(const std::optional<PercentileSummary>& s) {
  if (!s) return "none";
  return fmt::format("p50 {:.2f} p95 {:.2f} max {:.2f} ms", s->p50, s->p95, s->max);
}

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// Text ending in a newline yields one empty last piece: "a\n" gives "a" and "". The summary drops
// it because it does not parse.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

struct FrameTally {
  std::uint64_t frames = 0;
  std::uint64_t presented = 0;
  std::uint64_t skipped = 0;
  bool any_present = false;
  std::vector<double> intervals;
  std::vector<double> lags;

  void add(const json::Value& line) {
    // Objects without "t" are not frames and are left out of the count.
    if (!line.is_object() || json::member(line, "t") == nullptr) return;
    ++frames;
    const json::Value* present = json::member(line, "present_ms");
    if (present == nullptr) return;
    any_present = true;
    // A null present_ms, written for PresentUnknown, counts as skipped. A line with no present_ms
    // at all counts as a frame but as neither presented nor skipped.
    if (!present->is_number()) {
      ++skipped;
      return;
    }
    ++presented;
    const double ms = present->get<double>();
    if (std::optional<double> dt = number_member(line, "present_dt_ms")) intervals.push_back(*dt);
    if (std::optional<double> target = number_member(line, "target_ms")) {
      // Positive when the frame reached the screen after its target.
      lags.push_back(ms - *target);
    }
  }
};

}  // namespace

std::optional<PercentileSummary> percentile_summary(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::ranges::sort(values);
  const std::size_t n = values.size();
  const auto at_quantile = [&](double q) {
    // With 10 values, 0.5 gives rank 5 and 0.95 gives 9.5, rounded up to rank 10; ranks start at
    // 1, so these read indexes 4 and 9.
    const double rank_value = std::ceil(q * static_cast<double>(n));
    std::uint64_t rank = 0;
    // Converting a double of 2^64 or more to a 64-bit integer is undefined, so it is capped first.
    if (rank_value >= 18446744073709551616.0) {
      rank = std::numeric_limits<std::uint64_t>::max();
    } else if (rank_value > 0.0) {
      rank = static_cast<std::uint64_t>(rank_value);
    }
    rank = std::min<std::uint64_t>(rank, n);
    return values[rank == 0 ? 0 : rank - 1];
  };
  return PercentileSummary{at_quantile(0.5), at_quantile(0.95), values.back()};
}

PresentLog::PresentLog(Options options) : options_(std::move(options)) {}

base::Result<std::unique_ptr<PresentLog>> PresentLog::create(const std::filesystem::path& path,
                                                             Options options) {
  auto log = std::make_unique<PresentLog>(std::move(options));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return base::err(fmt::format("open present log {}: {}", path.string(), std::strerror(errno)));
  }
  log->file_.reset(file);
  log->buffer_.resize(kWriterBuffer);
  std::setvbuf(file, log->buffer_.data(), _IOFBF, log->buffer_.size());
  log->path_ = path;
  return log;
}

PresentLog::~PresentLog() {
  if (reported_) return;
  const std::string text = take_report();
  std::fputs(text.c_str(), stderr);
}

void PresentLog::write_text(std::string_view text) {
  if (file_) std::fwrite(text.data(), 1, text.size(), file_.get());
}

void PresentLog::write_header(std::string_view line) {
  write_text(line);
  write_text("\n");
}

void PresentLog::queue_line(PendingLine line) {
  // Ageing comes before the push, so the new line starts at its own age and the head's age equals
  // the number of lines queued after it.
  for (PendingLine& queued : pending_)
    ++queued.age;
  pending_.push_back(std::move(line));
}

void PresentLog::collect_presents() {
  if (options_.source) options_.source->take_reports(reports_);
  for (const PresentReport& report : reports_) {
    const auto line = std::ranges::find_if(pending_, [&](const PendingLine& l) {
      return l.present != PresentState::NotPresented && l.frame_id == report.frame_id;
    });
    // A report may name a frame whose line is already written or was never queued; it is dropped.
    if (line == pending_.end()) continue;
    if (report.at) {
      line->present = PresentState::Presented;
      line->present_ms = round_thousandths(ms_since(options_.start, *report.at));
    } else {
      line->present = PresentState::PresentUnknown;
    }
  }
  // The source appends to this list, so without the clear old reports would be applied again on
  // the next call.
  reports_.clear();
}

void PresentLog::append_present_fields(PendingLine& line) {
  switch (line.present) {
    case PresentState::Presented:
      line.text += ",\"present_ms\":" + plain_number(line.present_ms);
      // An interval needs an unbroken run: after presents at 100 and 116.667 ms the second line
      // gets 16.667, but a frame without a known time between them clears previous_present_ and
      // the field is omitted.
      if (line.in_interval && previous_present_) {
        line.text += ",\"present_dt_ms\":" +
                     plain_number(round_thousandths(line.present_ms - *previous_present_));
      }
      previous_present_ = line.present_ms;
      break;
    case PresentState::PresentUnknown:
      line.text += ",\"present_ms\":null";
      previous_present_.reset();
      break;
    case PresentState::NotPresented:
    // A line still Pending here was given up on, through age or the final flush, and gets no
    // present_ms.
    case PresentState::Pending:
      previous_present_.reset();
      break;
  }
}

void PresentLog::write_due_lines(bool final) {
  while (!pending_.empty()) {
    const PendingLine& head = pending_.front();
    // At age 31 a pending head still waits; at 32 it is written without its time. Lines behind it
    // wait too, even when their times are known.
    if (!final && head.present == PresentState::Pending && head.age <= kPendingHoldAge) return;
    PendingLine line = std::move(pending_.front());
    pending_.pop_front();
    append_present_fields(line);
    line.text += "}\n";
    write_text(line.text);
  }
}

bool PresentLog::has_pending_present() const {
  return std::ranges::any_of(
      pending_, [](const PendingLine& l) { return l.present == PresentState::Pending; });
}

void PresentLog::flush_final() {
  if (!file_) return;
  const auto deadline = std::chrono::steady_clock::now() + kFinalWait;
  while (true) {
    collect_presents();
    if (!has_pending_present() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kFinalPoll);
  }
  // One more collection catches reports that arrived after the loop's last one.
  collect_presents();
  write_due_lines(true);
}

std::string PresentLog::file_summary() {
  flush_final();
  // The file is read back through a separate stream, which would miss lines still in this one's
  // buffer.
  std::fflush(file_.get());
  const std::optional<std::string> text = read_whole(path_);
  if (!text) return "";
  const std::vector<std::string_view> lines = split_lines(*text);
  std::size_t first_frame = lines.size();
  double hz = kDefaultHz;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first line that parses is taken as the header, whether or not it has hz; frames are
    // counted from the line after it.
    base::Result<json::Value> header = json::parse(lines[i]);
    if (!header) continue;
    if (std::optional<double> given = number_member(*header, "hz"); given && *given > 0.0) {
      hz = *given;
    }
    first_frame = i + 1;
    break;
  }
  if (first_frame > lines.size()) return "";
  FrameTally tally;
  for (std::size_t i = first_frame; i < lines.size(); ++i) {
    if (base::Result<json::Value> line = json::parse(lines[i])) tally.add(*line);
  }
  if (!tally.any_present) return "";
  // One and a half frame periods: at 60 Hz an interval above 25 ms counts as missed.
  const double missed_ms = 1500.0 / hz;
  const auto bunched =
      std::ranges::count_if(tally.intervals, [](double v) { return v < kBunchedMs; });
  const auto missed =
      std::ranges::count_if(tally.intervals, [&](double v) { return v > missed_ms; });
  return fmt::format(
      "present: {} frames, {} presented, {} skipped at {:.0f} Hz; interval {}; {} bunched (<{} "
      "ms), {} missed (>{:.2f} ms); lag {}\n",
      tally.frames, tally.presented, tally.skipped, hz,
      summary_text(percentile_summary(tally.intervals)), bunched, kBunchedMs, missed, missed_ms,
      summary_text(percentile_summary(tally.lags)));
}

std::string PresentLog::take_report() {
  if (reported_) return "";
  // Set before the work, so the destructor prints nothing once the report was taken.
  reported_ = true;
  std::string out;
  if (options_.surface_stats) {
    const SurfaceSnapshot snapshot =
        surface_stats_snapshot(*options_.surface_stats, std::chrono::steady_clock::now());
    out += "tarn: frames " + surface_stats_line(snapshot) + "\n";
    if (options_.app_stats) out += "tarn: app " + options_.app_stats() + "\n";
  }
  if (file_) out += file_summary();
  return out;
}

}  // namespace tarn
