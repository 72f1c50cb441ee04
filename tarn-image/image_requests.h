#pragma once

// An application's cache of requested images: each image is requested once
// by its key, and images that finish loading wake the event loop through
// the waker.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarn {

struct ImageRequests {
  // Set once the event loop exists; an image that finishes loading calls it.
  std::optional<std::function<void()>> wake;
  // Key of each image requested so far → whether it has finished loading.
  std::unordered_map<std::string, bool> requested;
};

}  // namespace tarn
