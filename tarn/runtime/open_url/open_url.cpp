/*
 * Checks links, opens them one by one and reports failures to standard error. Requests that come
 * before the window is ready are parked in its waiting list; open_waiting_urls takes that list and
 * sends it through the same path. A link goes to the opener only after check_link accepts it, and
 * a failed link does not stop those after it.
 */
#include "tarn/runtime/open_url/open_url.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "tarn/runtime/window_link/window_state.h"

namespace tarn {
namespace {

// Lower case, since check_link lowers a scheme before it looks here.
constexpr std::array<std::string_view, 3> kAllowedSchemes = {"http", "https", "mailto"};

// RFC 3986 section 3.1: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ).
bool valid_scheme(std::string_view scheme) {
  if (scheme.empty()) return false;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(scheme.front())) return false;
  return std::ranges::all_of(scheme, [&](char c) {
    return alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Spaces and control characters have no place in a link (RFC 3986
// section 2); a handler could split or misread one that holds them.
bool has_forbidden_character(std::string_view url) {
  return std::ranges::any_of(url, [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters;
    // the cast lets UTF-8 text through.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

void open_one(const UrlOpener& opener, const std::string& url) {
  std::expected<void, OpenLinkError> result = check_link(url);
  if (result) {
    base::Result<void> opened = opener(url);
    if (!opened) result = std::unexpected(OpenLinkError{open_link::OpenFailed{opened.error()}});
  }
  if (!result) {
    std::fputs(
        fmt::format("tarn: open_url({}): {}\n", url, open_link_error_text(result.error())).c_str(),
        stderr);
  }
}

}  // namespace

std::string open_link_error_text(const OpenLinkError& error) {
  struct Text {
    std::string operator()(const open_link::EmptyLink&) const { return "empty link"; }
    std::string operator()(const open_link::InvalidLink&) const { return "not a valid link"; }
    std::string operator()(const open_link::UnsupportedScheme& e) const {
      return "links with the " + e.scheme + ": scheme can't be opened";
    }
    std::string operator()(const open_link::OpenFailed& e) const {
      return "couldn't open the link: " + e.reason;
    }
  };
  // Each alternative has its own overload, so a new error kind without one does not compile.
  return std::visit(Text{}, error);
}

std::expected<void, OpenLinkError> check_link(std::string_view url) {
  if (url.empty()) return std::unexpected(OpenLinkError{open_link::EmptyLink{}});
  const std::size_t colon = url.find(':');
  // Text without a colon has no scheme; 1a:b fails too, as a scheme starts with a letter.
  if (colon == std::string_view::npos || !valid_scheme(url.substr(0, colon)) ||
      has_forbidden_character(url)) {
    return std::unexpected(OpenLinkError{open_link::InvalidLink{}});
  }
  const std::string scheme = lower(url.substr(0, colon));
  if (std::ranges::find(kAllowedSchemes, scheme) == kAllowedSchemes.end()) {
    // The error keeps the caller's spelling: FTP:x is compared as ftp but reported as FTP.
    return std::unexpected(
        OpenLinkError{open_link::UnsupportedScheme{std::string(url.substr(0, colon))}});
  }
  return {};
}

void open_url_list(WindowState& window, const UrlOpener& opener, std::vector<OpenUrlRequest> urls) {
  if (window.url_window_ready == 0) {
    std::ranges::move(urls, std::back_inserter(window.waiting_urls));
    return;
  }
  for (const OpenUrlRequest& request : urls)
    open_one(opener, request.url);
}

void open_waiting_urls(WindowState& window, const UrlOpener& opener) {
  // The list is emptied before the call, so if the window is still not ready the requests go back
  // into it once, in the same order.
  open_url_list(window, opener, std::exchange(window.waiting_urls, {}));
}

}  // namespace tarn
