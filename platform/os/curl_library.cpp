#include "platform/os/curl_library.h"

#include "base/shared_library.h"

namespace os {
namespace {

constexpr char kCurl[] = "libcurl";

base::Result<CurlLibrary> load_curl_library() {
  void* curl = TRY(base::open_shared_library("libcurl.so.4", kCurl));
  CurlLibrary calls{};
  TRY(base::bind_call(curl, "curl_global_init", kCurl, calls.global_init));
  TRY(base::bind_call(curl, "curl_easy_init", kCurl, calls.easy_init));
  TRY(base::bind_call(curl, "curl_easy_setopt", kCurl, calls.easy_setopt));
  TRY(base::bind_call(curl, "curl_easy_perform", kCurl, calls.easy_perform));
  TRY(base::bind_call(curl, "curl_easy_strerror", kCurl, calls.easy_strerror));
  TRY(base::bind_call(curl, "curl_easy_cleanup", kCurl, calls.easy_cleanup));
  // Once for the process, before any transfer and with no other thread in
  // the library: the static initialisation holds the rest back meanwhile.
  calls.global_init(CURL_GLOBAL_DEFAULT);
  return calls;
}

}  // namespace

base::Result<const CurlLibrary*> open_curl_library() {
  static const base::Result<CurlLibrary> library = load_curl_library();
  if (!library) return base::err(library.error());
  return &*library;
}

}  // namespace os
