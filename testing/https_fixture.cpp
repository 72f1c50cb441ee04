/*
 * Runs a TLS server on a background thread for client tests, and offers a second server that
 * listens but never accepts. The HttpsFixture constructor makes a certificate, writes it out for
 * clients to trust, registers one GET handler for all paths and returns once the server is
 * running. serve() fills replies_, and the handler looks the path up there and chooses a way to
 * send the body from the fields of Reply. Both maps are guarded by mutex_, because the handler
 * runs on the server's threads while the test calls serve() and hits().
 */
#include "testing/https_fixture.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "base/fatal.h"

namespace testing {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension made here is still ours to free.
void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr || X509_add_ext(cert, extension, -1) != 1) {
    base::fatal("test certificate: extension");
  }
  X509_EXTENSION_free(extension);
}

// A P-256 key and a one-day self-signed certificate for the loopback names.
std::pair<std::unique_ptr<EVP_PKEY, KeyDeleter>, std::unique_ptr<X509, CertDeleter>>
make_certificate() {
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, CertDeleter> cert(X509_new());
  if (!key || !cert) base::fatal("test certificate: key");
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Starts a minute in the past, so a small clock difference does not make the certificate not yet
  // valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 60 * 60);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // The issuer is the subject itself, which lets a client use this one file as its trusted root.
  X509_set_issuer_name(cert.get(), name);
  add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  // The signature covers the fields and extensions above, so it has to come after the last change
  // to them.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) base::fatal("test certificate: sign");
  return {std::move(key), std::move(cert)};
}

void write_pem(const std::filesystem::path& path, X509* cert) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr || PEM_write_X509(file, cert) != 1) base::fatal("test certificate: write");
  std::fclose(file);
}

// `reply.body` repeated, cut where a client that gave up ends it.
void serve_endless(httplib::Response& response, const HttpsFixture::Reply& reply) {
  // The body is copied into the lambda because the provider runs after the handler has returned
  // and its `reply` is gone. The body must not be empty, since the offset is taken modulo its
  // size. With 10 bytes and offset 23, `at` is 3 and 7 bytes go out, so the next call starts on a
  // whole copy.
  auto provide = [body = reply.body](std::size_t offset, httplib::DataSink& sink) {
    std::size_t at = offset % body.size();
    return sink.is_writable() && sink.write(body.data() + at, body.size() - at);
  };
  if (reply.announced_length == 0) {
    response.set_chunked_content_provider("application/octet-stream", provide);
    return;
  }
  response.set_content_provider(
      reply.announced_length, "application/octet-stream",
      [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        return provide(offset, sink);
      });
}

}  // namespace

HttpsFixture::HttpsFixture() {
  auto [key, cert] = make_certificate();
  ca_file_ = folder_ / "fixture-ca.pem";
  write_pem(ca_file_, cert.get());
  server_ = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  if (!server_->is_valid()) base::fatal("test HTTPS server: TLS setup");
  // One request per connection, so that stopping never waits on an idle one.
  server_->set_keep_alive_max_count(1);

  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Reply reply;
    {
      // The lock covers the count and the lookup only. The reply is copied out, so a slow one
      // holds up neither serve() nor hits() nor other requests.
      std::lock_guard lock(mutex_);
      // Counted before the lookup, so requests that end in a 404 count too.
      ++hits_[request.path];
      auto found = replies_.find(request.path);
      if (found == replies_.end()) {
        response.status = 404;
        return;
      }
      reply = found->second;
    }
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    response.status = reply.status;
    // The modes exclude each other in this order: `endless` wins over `drip_bytes`, which wins
    // over `chunked`.
    if (reply.endless) {
      serve_endless(response, reply);
      return;
    }
    if (reply.drip_bytes > 0) {
      response.set_chunked_content_provider(
          "application/octet-stream", [reply](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= reply.body.size()) {
              sink.done();
              return true;
            }
            std::this_thread::sleep_for(reply.drip_interval);
            // The last piece is cut to what is left: a body of 10 with `drip_bytes` 4 goes out as
            // 4, 4 and 2, and the next call ends the reply.
            std::size_t size = std::min(reply.drip_bytes, reply.body.size() - offset);
            // A client that gave up ends the reply.
            return sink.is_writable() && sink.write(reply.body.data() + offset, size);
          });
      return;
    }
    if (!reply.chunked) {
      response.set_content(reply.body, "application/octet-stream");
      return;
    }
    response.set_chunked_content_provider(
        "application/octet-stream",
        [body = reply.body](std::size_t offset, httplib::DataSink& sink) {
          if (offset < body.size()) {
            std::size_t size = std::min<std::size_t>(4096, body.size() - offset);
            sink.write(body.data() + offset, size);
          } else {
            sink.done();
          }
          return true;
        });
  });
  // Binding happens before the thread starts, so port_ is final and a failure is reported here
  // rather than on the server's thread.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) base::fatal("test HTTPS server: bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stop() makes the listening call return. The join must follow before server_ is destroyed,
// because the thread is still using it.
HttpsFixture::~HttpsFixture() {
  server_->stop();
  thread_.join();
}

// Replaces an earlier reply for the same path; a request already being answered keeps its own
// copy.
void HttpsFixture::serve(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

std::string HttpsFixture::base_url() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

int HttpsFixture::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = hits_.find(path);
  return found == hits_.end() ? 0 : found->second;
}

// Port 0 lets the kernel pick a free port, which getsockname() then reads back. Nothing calls
// accept(), so connections wait in the backlog.
SilentServer::SilentServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size)) {
    base::fatal("test silent server: listen");
  }
  port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
  ::close(fd_);
}

std::string SilentServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace testing
