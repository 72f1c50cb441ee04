#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

namespace open_link {
struct EmptyLink {};
struct InvalidLink {};
struct UnsupportedScheme {
  std::string scheme;
};
struct OpenFailed {
  std::string reason;
};
}  // namespace open_link

using OpenLinkError = std::variant<open_link::EmptyLink, open_link::InvalidLink,
                                   open_link::UnsupportedScheme, open_link::OpenFailed>;

[[nodiscard]] std::string open_link_error_text(const OpenLinkError& error);

// Only web and mail links leave the program: any other scheme could name a
// local program or file for the desktop's handler to run.
[[nodiscard]] std::expected<void, OpenLinkError> check_link(std::string_view url);

struct WindowState;

// How a link leaves the program; tests put a recorder in its place.
using UrlOpener = std::function<base::Result<void>(std::string_view)>;

// Opens each link in order when the window is ready, else keeps them for
// the host to open once it is; a link that fails is reported on stderr.
void open_url_list(WindowState& window, const UrlOpener& opener,
                   std::vector<OpenUrlRequest> urls);

// Opens the links the host kept while the window was not ready.
void open_waiting_urls(WindowState& window, const UrlOpener& opener);

}  // namespace tarn
