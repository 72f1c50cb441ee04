#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tarn/states/states.h"

namespace tarn {

struct El;

// How a list's rows grow and shrink; a virtual stack needs one.
struct GrowthSpec {};

// Makes a virtual stack's rows from a row count: the row's element and its key.
struct RowBuilder {
  std::uint64_t count = 0;
  std::function<El(std::uint64_t)> build;
  std::function<std::string(std::uint64_t)> key;
  // The keys of an index never change while the builder is the same one.
  bool stable_keys = false;
  StateTypeId identity;  // the builder's type
};

// The list declarations of an element.
struct ListSpec {
  bool virtualize = false;
  std::optional<GrowthSpec> growth;
  std::optional<RowBuilder> rows;
};

}  // namespace tarn
