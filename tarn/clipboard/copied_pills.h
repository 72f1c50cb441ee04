#pragma once

// The pills of a rich copy, by which a back end knows a later paste of the
// same content for the application's own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct EditBuffer;

// A pill's byte range in a copy's text, with its value.
struct CopiedPill {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string value;

  friend bool operator==(const CopiedPill&, const CopiedPill&) = default;
};

// The parsed fragment's pills that stand on whole characters of `text`
// within one line of it.
[[nodiscard]] std::vector<CopiedPill> rich_clipboard_runs(const EditBuffer& parsed,
                                                          std::string_view text);

// The pills of a fragment for `text`; none unless it holds a pill span.
[[nodiscard]] std::vector<CopiedPill> copied_pills(std::string_view html, std::string_view text);

}  // namespace tarn
