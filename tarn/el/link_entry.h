#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "tarn-text/style/text_style.h"

namespace tarn {

// What an application's own resolver makes of a link's target: the record
// the link names (0: none) and a value of the application's, copied into
// the link's entry unchanged.
struct LinkAnswer {
  std::uint64_t reference = 0;
  std::uint64_t data = 0;
  friend bool operator==(const LinkAnswer&, const LinkAnswer&) = default;
};

// The field's two optional resolvers: the primary answers whole, the
// secondary a reference only, asked when the primary names nothing.
using PrimaryLinkResolver = std::shared_ptr<const std::function<LinkAnswer(std::string_view)>>;
using SecondaryLinkResolver = std::shared_ptr<const std::function<std::uint64_t(std::string_view)>>;

struct LinkResolvers {
  PrimaryLinkResolver primary;
  SecondaryLinkResolver secondary;
};

// One link of a field's text as its resolvers named it, over the bytes it
// covers in what the field shows. A reference from the secondary resolver,
// or from neither, comes with a zero value.
struct LinkEntry {
  LinkAnswer answer;
  ByteSpan range;
  friend bool operator==(const LinkEntry&, const LinkEntry&) = default;
};

}  // namespace tarn
