#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "testing/temp_folder.h"

namespace httplib {
class SSLServer;
}

namespace testing {

// A local HTTPS server on 127.0.0.1 and a free port, with a self-signed
// certificate for 127.0.0.1 and localhost made when it starts. Tests trust
// it through ca_file() (e.g. as $SSL_CERT_FILE).
class HttpsFixture {
 public:
  struct Reply {
    int status = 200;
    std::string body = {};
    // Sent in chunks without a Content-Length header.
    bool chunked = false;
    // Waits this long before answering.
    std::chrono::milliseconds delay{0};
    // When set, the body goes out chunked, `drip_bytes` at a time with a
    // pause of `drip_interval` before each piece (a slow or stalled link).
    std::size_t drip_bytes = 0;
    std::chrono::milliseconds drip_interval{0};
    // When set, `body` goes out over and over until the client leaves: with
    // this "Content-Length" when `announced_length` is above 0, else chunked
    // without end.
    bool endless = false;
    std::uint64_t announced_length = 0;
  };

  HttpsFixture();
  ~HttpsFixture();
  HttpsFixture(const HttpsFixture&) = delete;
  HttpsFixture& operator=(const HttpsFixture&) = delete;

  // Answers GET `path`; paths without a reply get 404.
  void serve(const std::string& path, Reply reply);

  int port() const { return port_; }
  // "https://127.0.0.1:<port>", without a trailing slash.
  std::string base_url() const;
  std::string url(std::string_view path) const { return base_url() + std::string(path); }
  // The certificate in PEM form.
  const std::filesystem::path& ca_file() const { return ca_file_; }
  // How many GET requests reached `path`.
  int hits(const std::string& path) const;

 private:
  TempFolder folder_;
  std::filesystem::path ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> hits_;
};

// A TCP port on 127.0.0.1 that takes connections (the kernel completes them)
// but never answers a byte: a server that never finishes the TLS handshake.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string url(std::string_view path) const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testing
