#pragma once

// The desktop portal's FileChooser as a test plays it: it records each
// OpenFile and SaveFile, answers with the request's handle, and sends the
// Response the test asks for.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/fake_peer.h"
#include "testing/private_bus.h"

namespace testing {

struct FileChooserCall {
  std::string method;
  std::string parent;
  std::string title;
  std::string handle_token;
  bool directory = false;
  std::string current_folder;
  std::string current_name;
  // "name:glob,glob;name:glob"
  std::string filters;
  // The request object answered.
  std::string handle;
  std::string sender;
};

class FakePortal {
 public:
  FakePortal(const PrivateBus& bus, std::uint32_t version);

  [[nodiscard]] std::vector<FileChooserCall> calls() const;
  // Request objects a caller closed.
  [[nodiscard]] std::vector<std::string> closed() const;
  // Sends Response(code, {uris}) on the last request's object.
  bool respond(std::uint32_t code, const std::vector<std::string>& uris);

  FakePeer& peer() { return peer_; }

 private:
  base::Result<std::vector<os::bus::Slot>> setup(os::bus::Connection& bus);

  std::uint32_t version_;
  mutable std::mutex mutex_;
  std::vector<FileChooserCall> calls_;
  std::vector<std::string> closed_;
  FakePeer peer_;
};

}  // namespace testing
