#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace os {

// What ends a request that has not failed by itself.
struct HttpsLimits {
  // Bounds connecting and the TLS handshake.
  std::chrono::milliseconds connect{15'000};
  // A transfer that moves fewer than `low_speed_bytes` a second for
  // `low_speed_time` is dead, however much of its overall time is left. Any
  // real server beats the default many times over.
  long low_speed_bytes = 1024;
  std::chrono::seconds low_speed_time{30};
};

// One HTTPS GET. Only https addresses are fetched, redirects included. The
// roots of trust are the system's, or the file that $SSL_CERT_FILE names.
struct HttpsRequest {
  std::string url;
  // Bounds the whole exchange: connecting, the handshake and the body.
  std::chrono::milliseconds timeout{20'000};
  // Off only for endpoints on this machine that present a certificate of
  // their own making; then redirects are not followed either.
  bool verify = true;
  HttpsLimits limits = {};
};

// Where a streamed body goes. `content_length` is called once, before the
// first chunk, with the raw "Content-Length" header or nothing, and refuses
// the body by returning false; `chunk` gets the body piece by piece and stops
// the transfer by returning false. `keep_going`, when set, is asked about
// once a second and whenever bytes move, also while the peer is silent, and
// stops the transfer by returning false.
struct HttpsSink {
  std::function<bool(std::optional<std::string_view> content_length)> content_length;
  std::function<bool(std::string_view bytes)> chunk;
  std::function<bool()> keep_going;
};

// Streams the body of a successful reply into `sink`. A status of 400 or
// above, a connection, TLS or time-out failure, and a sink that stops the
// transfer all fail with a description.
base::Result<void> https_get_stream(const HttpsRequest& request, const HttpsSink& sink);

// The whole body of a successful reply, at most `max_body` bytes; a longer
// body fails.
base::Result<std::string> https_get(const HttpsRequest& request, std::size_t max_body);

}  // namespace os
