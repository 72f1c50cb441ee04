#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/json/value.h"

namespace record_daemon {

// The recording in progress.
struct Recording {
  std::string id;
  std::chrono::system_clock::time_point started;
  std::filesystem::path video;
  std::filesystem::path timeline;
};

// The recorder's state and its answers to the twelve commands.
class Recorder {
 public:
  explicit Recorder(std::filesystem::path data_dir);

  // Carries out one command. The result is the reply's data (null for
  // none) or the error text of a failed command.
  base::Result<json::Value> handle(std::string_view command, const json::Value& argument,
                                   const json::Value* payload);

  bool shutdown_requested() const { return shutdown_; }

  // Writes one line to the log, if there is one.
  std::function<void(std::string_view)> log;

 private:
  json::Value default_settings() const;
  json::Value status() const;
  base::Result<json::Value> add_source(const json::Value* payload);
  base::Result<json::Value> update_source(const json::Value* payload);
  base::Result<json::Value> remove_source(const json::Value& argument);
  base::Result<json::Value> start_recording();
  base::Result<json::Value> stop_recording();
  json::Value& sources();

  std::filesystem::path data_dir_;
  json::Value settings_;
  std::optional<Recording> recording_;
  std::uint64_t next_source_ = 1;
  bool shutdown_ = false;
};

}  // namespace record_daemon
