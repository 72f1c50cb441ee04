#pragma once

// libcurl, opened by the first HTTPS request rather than at the program's
// start: with its TLS, SSH, LDAP and HTTP/2 libraries it brings some twenty
// others, which no first window needs.

#include <curl/curl.h>

#include "base/result.h"

namespace os {

// The calls of the headers the program was built with. curl.h makes
// curl_easy_setopt a type-checking macro, so the fields go without the
// library's prefix.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_easy_cleanup) easy_cleanup;
};

// The calls, the library opened and initialised on the first use by any
// thread; the same error ever after when it could not be.
[[nodiscard]] base::Result<const CurlLibrary*> open_curl_library();

}  // namespace os
