#pragma once

// Which direct children of a list overlap another element's vertical band,
// as the last painted frame drew them: a handler asks once under a name,
// and every frame answers anew before its commit.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarn {

struct RowWindowRequest {
  std::string list_key;
  std::string window_key;
  // The keys of the overlapping children in tree order, none for a child
  // without key; empty while the painted frame is not the tree's.
  std::vector<std::optional<std::string>> result;
};

// By the name the handler asked under.
using RowWindowRequests = std::unordered_map<std::string, RowWindowRequest>;

// The runtime's requests, and the paint pass the last commit came after:
// a pass since then drew the committed tree.
struct RowWindows {
  RowWindowRequests requests;
  std::uint64_t pass_at_commit = 0;
};

}  // namespace tarn
