#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

// The hash of every string-keyed table of the runtime.
std::uint64_t key_hash(std::string_view text);

// The memo identity of a region named by its parent's key path and its key;
// never 0, so 0 can stand for "no region" in the tables that store it.
std::uint64_t memo_key_hash(std::string_view parent_path, std::string_view key);

// Hashes key paths with `key_hash`, looking them up without a copy.
struct KeyPathHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return key_hash(text); }
};

}  // namespace tarn
