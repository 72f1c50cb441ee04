/*
 * Performs HTTPS GETs with a libcurl that is opened at run time, one easy handle per request.
 * https_get_stream points the header, body and progress callbacks at one Transfer on its stack,
 * and these pass the data on to the caller's sink. Headers arrive before the body, so the length
 * noted by on_header is ready when on_body announces it with the first chunk. https_get is the
 * same transfer with a sink that collects the body up to a limit.
 */
#include "platform/os/https.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/os/curl_library.h"
#include "platform/os/environment.h"

namespace os {
namespace {

constexpr long kMaxRedirects = 5;

// The cleanup call is known only at run time, so the deleter carries the call table, which is
// static and outlives the handle.
struct EasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* easy) const { curl->easy_cleanup(easy); }
};

struct Transfer {
  const HttpsSink* sink = nullptr;
  std::optional<std::string> content_length;
  bool body_started = false;
  // Tells a stop asked for by the sink from a failure of libcurl's own, which the result code
  // alone would blur.
  bool sink_stopped = false;
};

bool header_is(std::string_view line, std::string_view name) {
  // The size check keeps the look at the colon in range. `name` must be in lower case, since only
  // the line is folded.
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

std::string_view trim_header_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                            value.back() == '\t')) {
    value.remove_suffix(1);
  }
  return value;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Each reply of a redirect chain starts with its status line; only the
  // last reply's headers describe the body.
  if (line.starts_with("HTTP/")) transfer->content_length.reset();
  if (header_is(line, "content-length")) {
    // 15 is the 14 letters of the name plus the colon: "Content-Length: 42" with its line end
    // gives "42".
    transfer->content_length = std::string(trim_header_value(line.substr(15)));
  }
  // libcurl takes any other count as a failure and ends the transfer.
  return size * count;
}

// False when the sink refuses the body its length announces.
bool announce_length(const Transfer& transfer) {
  if (!transfer.sink->content_length) return true;
  std::optional<std::string_view> length;
  if (transfer.content_length) length = *transfer.content_length;
  return transfer.sink->content_length(length);
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->sink->keep_going()) return 0;
  transfer->sink_stopped = true;
  // A non-zero result makes libcurl abort the transfer.
  return 1;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // The announcement waits for the first body bytes, because until then another reply of a
  // redirect chain could still replace the length.
  if (!transfer->body_started) {
    transfer->body_started = true;
    if (!announce_length(*transfer)) {
      transfer->sink_stopped = true;
      return CURL_WRITEFUNC_ERROR;
    }
  }
  if (!transfer->sink->chunk(std::string_view(data, size * count))) {
    transfer->sink_stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

}  // namespace

base::Result<void> https_get_stream(const HttpsRequest& request, const HttpsSink& sink) {
  const CurlLibrary& curl = *TRY(open_curl_library());
  std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init(), EasyDeleter{&curl});
  if (!easy) return base::err("cannot set up the HTTPS client");
  CURL* e = easy.get();

  Transfer transfer;
  transfer.sink = &sink;
  // Starts out empty, so that an empty text after the transfer means libcurl wrote no details.
  char error[CURL_ERROR_SIZE] = {};
  curl.easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.verify ? 1L : 0L);
  curl.easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Keeps libcurl from using signals for its time-outs, which would be unsafe with several
  // threads.
  curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Turns a status of 400 or above into an error instead of handing the error page to the sink.
  curl.easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, request.limits.low_speed_bytes);
  curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(request.limits.low_speed_time.count()));
  curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, request.verify ? 1L : 0L);
  // 2 demands that the certificate names the requested host; the option above checks only its
  // chain of trust.
  curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, request.verify ? 2L : 0L);
  const std::optional<std::string> ca_file = environment_value("SSL_CERT_FILE");
  if (ca_file && !ca_file->empty()) curl.easy_setopt(e, CURLOPT_CAINFO, ca_file->c_str());
  curl.easy_setopt(e, CURLOPT_ERRORBUFFER, error);
  curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl.easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl.easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  if (sink.keep_going) {
    // libcurl leaves progress calls off by default, so the callback would not run without this.
    curl.easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl.easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  }

  CURLcode code = curl.easy_perform(e);
  // Comes before the check of `code`, because a stop by the sink also makes libcurl report an
  // error.
  if (transfer.sink_stopped) return base::err("the transfer was stopped");
  if (code != CURLE_OK) {
    std::string_view text = error[0] != 0 ? std::string_view(error) : curl.easy_strerror(code);
    return base::err(fmt::format("{}: {}", request.url, text));
  }
  // An empty body never reaches on_body, so its length is announced here and the sink can still
  // refuse it.
  if (!transfer.body_started && !announce_length(transfer)) {
    return base::err("the transfer was stopped");
  }
  return {};
}

base::Result<std::string> https_get(const HttpsRequest& request, std::size_t max_body) {
  std::string body;
  bool too_long = false;
  HttpsSink sink;
  sink.chunk = [&](std::string_view bytes) {
    // The body never exceeds max_body, so the subtraction cannot wrap, while a sum could. With a
    // limit of 10 and 8 bytes held, 2 more fit and 3 stop the transfer.
    if (bytes.size() > max_body - body.size()) {
      too_long = true;
      return false;
    }
    body.append(bytes);
    return true;
  };
  auto result = https_get_stream(request, sink);
  // Checked first, since the result itself would only say that the transfer was stopped.
  if (too_long) return base::err(fmt::format("the reply is longer than {} bytes", max_body));
  TRY(std::move(result));
  return body;
}

}  // namespace os
