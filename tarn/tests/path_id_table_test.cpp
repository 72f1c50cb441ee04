#include "tarn/runtime/tree/path_id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarn {
namespace {

std::string row_path(int row) {
  return "root/#1/row-" + std::to_string(row) + "/#0";
}

// A path keeps the id it was first given, through every growth of the
// table; a path that only starts like another is a path of its own.
TEST(PathIdTable, PathsKeepTheirFirstIdsThroughGrowth) {
  PathIdTable table;
  EXPECT_FALSE(table.find("root"));
  constexpr int kRows = 5000;
  for (int row = 0; row < kRows; ++row) {
    const PathIdTable::Placed placed =
        table.try_emplace(row_path(row), static_cast<std::uint64_t>(row + 1));
    EXPECT_TRUE(placed.fresh);
    EXPECT_EQ(placed.id, static_cast<std::uint64_t>(row + 1));
    EXPECT_EQ(placed.path, row_path(row));
  }
  EXPECT_EQ(table.size(), static_cast<std::size_t>(kRows));
  for (int row = 0; row < kRows; ++row)
    EXPECT_EQ(table.find(row_path(row)), static_cast<std::uint64_t>(row + 1)) << row_path(row);
  const PathIdTable::Placed again = table.try_emplace(row_path(7), 9999);
  EXPECT_FALSE(again.fresh);
  EXPECT_EQ(again.id, 8u);
  EXPECT_EQ(table.size(), static_cast<std::size_t>(kRows));
  EXPECT_FALSE(table.find("root/#1/row-7"));
  EXPECT_FALSE(table.find("root/#1/row-7/#0/#0"));
  EXPECT_FALSE(table.find(""));
}

// A table filled again from another list holds that list's paths and ids
// alone, as a map cleared and filled would; room made ahead changes
// nothing it holds.
TEST(PathIdTable, FilledAgainHoldsOnlyTheNewPaths) {
  PathIdTable table;
  table.reserve(3);
  for (int row = 0; row < 100; ++row)
    table.try_emplace(row_path(row), static_cast<std::uint64_t>(row + 1));
  table.reserve(1000);
  EXPECT_EQ(table.find(row_path(42)), 43u);
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.contains(row_path(42)));
  struct Case {
    std::string path;
    std::uint64_t id;
  };
  const Case fill[] = {{row_path(3), 0}, {row_path(200), 7}, {"root", 1}, {row_path(3), 9}};
  for (const Case& c : fill)
    table.try_emplace(c.path, c.id);
  EXPECT_EQ(table.size(), 3u);
  const Case want[] = {{row_path(3), 0}, {row_path(200), 7}, {"root", 1}};
  for (const Case& c : want)
    EXPECT_EQ(table.find(c.path), c.id) << c.path << ": the first id a path is given stays";
  EXPECT_FALSE(table.find(row_path(4)));
}

// A path's text is written once: the table hands out that text again for
// the same path, a path placed from a node's text keeps the node's, and
// each text outlives the table for as long as a path holds it.
TEST(PathIdTable, PathsShareTheTextTheTableHolds) {
  NodePath kept;
  NodePath node_path = NodePath("root/#0/hand-made");
  {
    PathIdTable table;
    const PathIdTable::Placed first = table.try_emplace(row_path(1), 2);
    const PathIdTable::Placed again = table.try_emplace(row_path(1), 3);
    EXPECT_EQ(again.path.view().data(), first.path.view().data());
    const PathIdTable::Placed shared = table.try_emplace_shared(node_path, 4);
    EXPECT_TRUE(shared.fresh);
    EXPECT_EQ(shared.path.view().data(), node_path.view().data());
    EXPECT_EQ(table.find("root/#0/hand-made"), 4u);
    kept = first.path;
  }
  EXPECT_EQ(kept, row_path(1));
  EXPECT_EQ(node_path, "root/#0/hand-made");
}

// A path given in two parts is the text they spell one after the other,
// wherever it is split. Looking a known path up writes its text where the
// next one goes and leaves it there untaken: the new paths written over it,
// across blocks, read as they were spelled, and the known path keeps the
// text and id it was first given.
TEST(PathIdTable, PathsGivenInPartsAreTheTextTheySpell) {
  PathIdTable table;
  struct Case {
    std::string_view head;
    std::string_view tail;
    std::uint64_t id;
    bool fresh;
    std::uint64_t want;
  };
  const Case cases[] = {
      {"", "root", 1, true, 1},          {"root", "/#0", 2, true, 2},
      {"", "root/#0", 3, false, 2},      {"root/#0", "", 4, false, 2},
      {"root/", "#0", 5, false, 2},      {"root", "/#1", 6, true, 6},
      {"root/#1", "/a%2Fb", 7, true, 7}, {"root/#1/a", "%2Fb", 8, false, 7},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(c.head) + std::string(c.tail);
    const PathIdTable::Placed placed = table.try_emplace_parts(c.head, c.tail, c.id);
    EXPECT_EQ(placed.fresh, c.fresh) << path;
    EXPECT_EQ(placed.id, c.want) << path;
    EXPECT_EQ(placed.path, path);
  }
  const NodePath first = table.try_emplace("root/#0", 0).path;
  std::vector<NodePath> kept;
  for (int row = 0; row < 3000; ++row) {
    EXPECT_FALSE(table.try_emplace_parts("root", "/#0", 0).fresh);
    const std::string tail = row % 1000 == 999 ? "/" + std::string(40000, 'x') : "/row-";
    const PathIdTable::Placed placed =
        table.try_emplace_parts(row_path(row), tail, static_cast<std::uint64_t>(100 + row));
    EXPECT_TRUE(placed.fresh);
    kept.push_back(placed.path);
  }
  for (int row = 0; row < 3000; ++row) {
    const std::string path =
        row_path(row) + (row % 1000 == 999 ? "/" + std::string(40000, 'x') : "/row-");
    EXPECT_EQ(kept[static_cast<std::size_t>(row)], path) << row;
    EXPECT_EQ(table.find(path), static_cast<std::uint64_t>(100 + row)) << row;
  }
  EXPECT_EQ(table.try_emplace_parts("root", "/#0", 0).path.view().data(), first.view().data());
  EXPECT_EQ(first, "root/#0");
}

// Paths added as new, which no lookup placed, are found by the next ask of
// any kind, const or not, whatever the table held before and through the
// growth that placing them makes; a path added twice keeps its first id,
// as a probe would find it. The table's own text is theirs.
TEST(PathIdTable, PathsAddedAsNewAreFoundByTheNextAsk) {
  enum class Ask { Find, Place, PlaceParts, PlaceShared, Copy };
  struct Case {
    Ask ask;
    int held;  // paths placed by lookups first
    int added;
  };
  const Case cases[] = {
      {Ask::Find, 0, 1},           {Ask::Find, 0, 5000}, {Ask::Find, 30, 3000},
      {Ask::Place, 0, 3000},       {Ask::Place, 10, 20}, {Ask::PlaceParts, 0, 3000},
      {Ask::PlaceShared, 5, 3000}, {Ask::Copy, 0, 3000},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(&c - cases);
    PathIdTable table;
    table.reserve(16);
    for (int row = 0; row < c.held; ++row)
      table.try_emplace(row_path(row), static_cast<std::uint64_t>(row + 1));
    std::vector<const char*> texts;
    for (int row = c.held; row < c.held + c.added; ++row) {
      const NodePath path =
          table.append_new(row_path(row), "", static_cast<std::uint64_t>(row + 1));
      EXPECT_EQ(path, row_path(row)) << n;
      texts.push_back(path.view().data());
    }
    const int total = c.held + c.added;
    const std::string last = row_path(total - 1);
    const auto id_of = [&](const PathIdTable& t, int row) { return t.find(row_path(row)); };
    switch (c.ask) {
      case Ask::Find:
        EXPECT_EQ(std::as_const(table).find(last), static_cast<std::uint64_t>(total)) << n;
        break;
      case Ask::Place: {
        const PathIdTable::Placed placed = table.try_emplace(last, 0);
        EXPECT_FALSE(placed.fresh) << n;
        EXPECT_EQ(placed.id, static_cast<std::uint64_t>(total)) << n;
        EXPECT_EQ(placed.path.view().data(), texts.back()) << n;
        break;
      }
      case Ask::PlaceParts:
        EXPECT_FALSE(table.try_emplace_parts(row_path(total - 1), "", 0).fresh) << n;
        EXPECT_TRUE(table.try_emplace_parts(row_path(total), "", 0).fresh) << n;
        break;
      case Ask::PlaceShared:
        EXPECT_EQ(table.try_emplace_shared(NodePath(last), 0).id, static_cast<std::uint64_t>(total))
            << n;
        break;
      case Ask::Copy: {
        const PathIdTable copy = table;
        EXPECT_EQ(id_of(copy, total - 1), static_cast<std::uint64_t>(total)) << n;
        break;
      }
    }
    for (int row = 0; row < total; ++row)
      EXPECT_EQ(id_of(table, row), static_cast<std::uint64_t>(row + 1)) << n << " " << row;
    EXPECT_FALSE(table.find(row_path(total + 1))) << n;
  }
  PathIdTable twice;
  twice.append_new("a", "/#0", 1);
  twice.append_new("a/", "#0", 2);
  EXPECT_EQ(twice.find("a/#0"), 1u) << "the first id a path is given stays";
  twice.clear();
  twice.append_new("b", "", 3);
  EXPECT_FALSE(twice.find("a/#0"));
  EXPECT_EQ(twice.find("b"), 3u);
}

// A copy holds the paths the table held, and from then on each goes its
// own way: whichever of the two places a path, is cleared or makes room,
// the other holds what it held, and a path the other places next is its
// own alone.
TEST(PathIdTable, CopiesGoTheirOwnWay) {
  PathIdTable base;
  for (int row = 0; row < 100; ++row)
    base.try_emplace(row_path(row), static_cast<std::uint64_t>(row + 1));
  enum class Step { Place, PlaceParts, PlaceShared, AddNew, PlaceKnown, Clear, Reserve };
  struct Case {
    Step step;
    bool on_copy;  // the copy changes first, else the table copied
    std::size_t size;
    std::optional<std::uint64_t> new_id;  // what the changed one has at "new/path"
  };
  const Case cases[] = {
      {Step::Place, false, 101, 500},       {Step::Place, true, 101, 500},
      {Step::PlaceParts, false, 101, 500},  {Step::PlaceParts, true, 101, 500},
      {Step::PlaceShared, false, 101, 500}, {Step::PlaceShared, true, 101, 500},
      {Step::AddNew, false, 101, 500},      {Step::AddNew, true, 101, 500},
      {Step::PlaceKnown, false, 100, {}},   {Step::PlaceKnown, true, 100, {}},
      {Step::Clear, false, 0, {}},          {Step::Clear, true, 0, {}},
      {Step::Reserve, false, 100, {}},      {Step::Reserve, true, 100, {}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(&c - cases);
    PathIdTable original = base;
    PathIdTable copy = original;
    PathIdTable& changed = c.on_copy ? copy : original;
    PathIdTable& other = c.on_copy ? original : copy;
    switch (c.step) {
      case Step::Place:
        EXPECT_TRUE(changed.try_emplace("new/path", 500).fresh) << n;
        break;
      case Step::PlaceParts:
        EXPECT_TRUE(changed.try_emplace_parts("new", "/path", 500).fresh) << n;
        break;
      case Step::PlaceShared:
        EXPECT_TRUE(changed.try_emplace_shared(NodePath("new/path"), 500).fresh) << n;
        break;
      case Step::AddNew:
        EXPECT_EQ(changed.append_new("new", "/path", 500), "new/path") << n;
        break;
      case Step::PlaceKnown:
        EXPECT_EQ(changed.try_emplace(row_path(5), 999).id, 6u) << n;
        break;
      case Step::Clear:
        changed.clear();
        break;
      case Step::Reserve:
        changed.reserve(1000);
        break;
    }
    EXPECT_EQ(changed.size(), c.size) << n;
    EXPECT_EQ(changed.find("new/path"), c.new_id) << n;
    EXPECT_EQ(changed.find(row_path(5)), c.size == 0 ? std::nullopt : std::optional(6u)) << n;
    EXPECT_EQ(other.size(), 100u) << n;
    EXPECT_FALSE(other.find("new/path")) << n;
    for (int row = 0; row < 100; ++row)
      EXPECT_EQ(other.find(row_path(row)), static_cast<std::uint64_t>(row + 1)) << n;
    EXPECT_TRUE(other.try_emplace("other/path", 700).fresh) << n;
    EXPECT_FALSE(changed.find("other/path")) << n;
    EXPECT_EQ(other.find("other/path"), 700u) << n;
  }
  EXPECT_EQ(base.size(), 100u);
  EXPECT_FALSE(base.find("other/path"));
}

// Paths written past a block go on in the next one, and a path longer than
// any block has one of its own; every text reads as it was written, in
// order.
TEST(NodePath, TextsKeepTheirCharactersAcrossBlocks) {
  PathTexts texts;
  std::vector<std::string> written;
  std::vector<NodePath> paths;
  for (int row = 0; row < 3000; ++row) {
    written.push_back(row % 1000 == 999 ? std::string(40000, 'x') + std::to_string(row)
                                        : row_path(row));
    paths.push_back(texts.add(written.back()));
  }
  EXPECT_TRUE(texts.add("").empty());
  for (std::size_t i = 0; i < written.size(); ++i)
    EXPECT_EQ(paths[i], written[i]) << i;
  const NodePath copy = paths[5];
  paths.clear();
  EXPECT_EQ(copy, row_path(5));
}

}  // namespace
}  // namespace tarn
