/*
 * Exercises records described by a field table, read by two routes: from a parsed Value and
 * straight from text. Two sample structs and an enum get their names and specs through template
 * specialisations, which the read and write functions then look up by type. The Value route sees
 * object keys sorted and repeated keys already merged, while the text route meets them in file
 * order and adds a line and column to its errors. The error tables pin exact wording, and the last
 * test runs both routes over the same texts and requires the same outcome.
 */
#include "platform/json/record.h"

#include <gtest/gtest.h>

namespace json {
namespace {

// The enumerators stand in the same order as the texts in EnumNames<Level> below; keep the two
// lists in step.
enum class Level : std::uint8_t { low, high };

// Serves as the nested record. An item may be written as a map or as a sequence, so ["x"] reads as
// id "x" with on left at its default of true.
struct Item {
  std::string id;
  bool on = true;
  bool operator==(const Item&) const = default;
};

// The member initialisers double as the values of absent keys: a text without "level" comes back
// as high. The defaulted comparison lets the tests compare whole records.
struct Sample {
  std::string name;
  std::uint32_t count = 5;
  // Both optionals read null as absent, but their table entries differ. An empty big is written as
  // null, while an empty volume, marked Presence::optional, is left out of the output.
  std::optional<std::uint64_t> big;
  Level level = Level::high;
  std::vector<Item> items;
  std::optional<std::uint32_t> volume;
  bool operator==(const Sample&) const = default;
};

}  // namespace

// The specialisations sit in namespace json itself because C++ does not allow a template to be
// specialised from inside an unnamed namespace nested in its own. That is why the unnamed
// namespace is closed above and opened again below.
template <>
struct EnumNames<Level> {
  static constexpr std::string_view names[] = {"low", "high"};
  // With false here, {"low": null} reads as low but {"low": {}} fails with "invalid type: map,
  // expected unit".
  static constexpr bool unit_may_be_empty_map = false;
};

template <>
const RecordSpec<Item>& record_spec<Item>() {
  // Static storage lets the table live as long as the spec built from it.
  static constexpr Field<Item> fields[] = {
      field<&Item::id>("id", Presence::required),
      field<&Item::on>("on"),
  };
  static const RecordSpec<Item> spec{"Item", fields, [] { return Item{}; }};
  return spec;
}

template <>
const RecordSpec<Sample>& record_spec<Sample>() {
  // The order of the entries is part of the format: a record given as a sequence is read by
  // position, so ["a", 1, null, "low", [], null] fills name, count, big, level, items and volume
  // in turn.
  static constexpr Field<Sample> fields[] = {
      field<&Sample::name>("name", Presence::required),
      field<&Sample::count>("count"),
      field<&Sample::big>("big"),
      field<&Sample::level>("level"),
      field<&Sample::items>("items"),
      field<&Sample::volume>("volume", Presence::optional),
  };
  static const RecordSpec<Sample> spec{"Sample", fields, [] { return Sample{}; }};
  return spec;
}

namespace {

struct Case {
  const char* text;
  const char* error;  // nullptr: reads
};

// Gives the error text, or an empty string when the record reads. The "parse: " prefix keeps a
// malformed text from being mistaken for a record error.
std::string from_value(const char* text) {
  auto value = parse(text);
  if (!value) return "parse: " + value.error();
  auto record = read_record<Sample>(*value);
  return record ? "" : record.error();
}

TEST(RecordFromValue, ErrorGrammar) {
  // A number's kind decides the wording. 4294967296 is one past the largest u32 but still an
  // integer, so it is an invalid value; 18446744073709551616 is one past the largest u64, is kept
  // as floating point, and so is an invalid type. In the sequence cases a too short length is the
  // index of the first field that could not be filled: [] stops at name, 0, while ["a"] passes
  // four defaulted fields and stops at volume, 5.
  const Case cases[] = {
      {R"({"name": "a"})", nullptr},
      {R"(null)", "invalid type: null, expected struct Sample"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample"},
      {R"({})", "missing field `name`"},
      {R"({"name": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"name": "a", "count": 60.0})", "invalid type: floating point `60.0`, expected u32"},
      {R"({"name": "a", "count": 6e1})", "invalid type: floating point `60.0`, expected u32"},
      {R"({"name": "a", "count": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"name": "a", "count": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"name": "a", "count": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u32"},
      {R"({"name": "a", "count": null})", "invalid type: null, expected u32"},
      {R"({"name": "a", "big": null})", nullptr},
      {R"({"name": "a", "big": 18446744073709551615})", nullptr},
      {R"({"name": "a", "big": 1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"name": "a", "level": "High"})", "unknown variant `High`, expected `low` or `high`"},
      {R"({"name": "a", "level": {"low": null}})", nullptr},
      {R"({"name": "a", "level": {}})", "invalid value: map, expected map with a single key"},
      {R"({"name": "a", "level": {"low": null, "high": null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"name": "a", "level": {"low": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"name": "a", "level": {"low": {}}})", "invalid type: map, expected unit"},
      {R"({"name": "a", "level": null})", "invalid type: null, expected string or map"},
      {R"({"name": "a", "items": null})", "invalid type: null, expected a sequence"},
      {R"({"name": "a", "items": [{"id": "x"}, {"on": true}]})", "missing field `id`"},
      {R"({"name": "a", "items": [[]]})", "invalid length 0, expected struct Item with 2 elements"},
      {R"({"name": "a", "items": [["x", true, 1]]})",
       "invalid length 3, expected fewer elements in array"},
      // Keys are examined in byte order: "count" before "level".
      {R"({"level": 1, "count": true, "name": "a"})", "invalid type: boolean `true`, expected u32"},
      // The later of two repeated keys is the one the value kept.
      {R"({"name": "a", "count": true, "count": 3})", nullptr},
      {R"([])", "invalid length 0, expected struct Sample with 6 elements"},
      {R"(["a"])", "invalid length 5, expected struct Sample with 6 elements"},
      {R"(["a", 1, null, "low", [], null])", nullptr},
      {R"(["a", 1, null, "low", [], null, 0])",
       "invalid length 7, expected fewer elements in array"},
      {R"(["a", 1.0, null, "low", [], null, 0])",
       "invalid type: floating point `1.0`, expected u32"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(from_value(c.text), c.error ? c.error : "") << c.text;
}

TEST(RecordFromValue, DefaultsAndValues) {
  // The unknown key "extra" is ignored, and the first "count", though of the wrong type, never
  // reaches the record because parsing keeps only the later one. The two items use the sequence
  // form and the map form.
  auto r = read_record<Sample>(*parse(R"({"name": "a", "extra": [1], "count": true, "count": 3,
                                          "items": [["x"], {"id": "y", "on": false}]})"));
  ASSERT_TRUE(r) << r.error();
  Sample expected{"a", 3, std::nullopt, Level::high, {{"x", true}, {"y", false}}, std::nullopt};
  EXPECT_EQ(*r, expected);
}

TEST(RecordWrite, AllFieldsSortedOptionalLeftOutWhenAbsent) {
  // Both optionals are empty, so the expected text shows the difference between them: "big":null
  // is present and volume is not. The keys come out in byte order, not in table order.
  Sample s{"n", 7, std::nullopt, Level::low, {{"i", false}}, std::nullopt};
  EXPECT_EQ(*json::write_compact(write_record(s)),
            R"({"big":null,"count":7,"items":[{"id":"i","on":false}],"level":"low","name":"n"})");
  // A volume of 0 is a present value and must be written, unlike an empty one.
  s.volume = 0;
  EXPECT_EQ(write_record(s)["volume"], 0);
  auto back = read_record<Sample>(write_record(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

TEST(RecordFromText, FileOrderDuplicatesAndPositions) {
  // A wrong value is placed at its last character: in the third case true fills columns 11 to 14
  // and the error says 14. A missing field is placed at the closing brace. The value of an unknown
  // key must still be well formed, but keys repeated inside it are accepted. One element too many
  // is "trailing characters" here, where the Value route reports a length.
  const Case cases[] = {
      {R"({"name": "a", "count": 3})", nullptr},
      {R"({"name": "a", "name": "b"})", "duplicate field `name` at line 1 column 21"},
      // File order: the first wrong key in the text is reported.
      {R"({"count": true, "big": true, "name": "a"})",
       "invalid type: boolean `true`, expected u32 at line 1 column 14"},
      {"{\n\"name\": \"a\",\n\"count\": 1.0}",
       "invalid type: floating point `1.0`, expected u32 at line 3 column 12"},
      {R"({"name": "a", "x": {"y": 1, "y": 2}})", nullptr},
      {R"({"name": "a", "x": [}])", "expected value at line 1 column 21"},
      {R"({"count": 1})", "missing field `name` at line 1 column 12"},
      {R"({"name": "a"} {})", "trailing characters at line 1 column 15"},
      {R"(["a", 1, null, "low", [], null, 0])", "trailing characters at line 1 column 31"},
      {R"(["a"])", "invalid length 5, expected struct Sample with 6 elements at line 1 column 5"},
      {R"({"name": "a", "items": [{"id": "x", "id": "y"}]})",
       "duplicate field `id` at line 1 column 41"},
      {R"(7)", "invalid type: integer `7`, expected struct Sample at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto r = read_record_text<Sample>(c.text);
    EXPECT_EQ(r ? std::string() : r.error(), c.error ? c.error : "") << c.text;
  }
}

// With the later key winning, a text reads as the record its value reads
// as; it fails where the value fails, though its failure names the first
// fault in file order, with its place.
TEST(RecordFromText, LaterKeysWinAsInAValue) {
  // Some pairs check that a later key replaces the earlier result completely: the second "items"
  // list must not be appended to the first, and a later null must empty big again after 7.
  const char* texts[] = {
      R"({"name": "a", "name": "b"})",
      R"({"count": 1, "name": "a", "count": 2})",
      R"({"name": "a", "items": [{"id": "x", "on": false, "id": "y"}], "items": [{"id": "z"}]})",
      R"({"name": "a", "items": [{"id": "x"}], "items": []})",
      R"({"name": "a", "big": 7, "big": null, "level": "low", "level": "high"})",
      R"({"name": "a", "level": {"low": null}, "volume": 3, "volume": null})",
      R"({"x": 1, "x": [2], "name": "a", "x": {"y": 1, "y": 2}})",
      R"(["a", 1, null, "low", [{"id": "q", "id": "r"}], 0])",
      R"({"name": "a", "count": -1})",
      R"({"name": "a", "name": 1})",
      R"({"count": 1, "count": 2})",
      R"({"name": "a", "level": "mid"})",
      R"({"name": "a", "items": [{"on": true}]})",
  };
  for (const char* text : texts) {
    auto value = parse(text);
    ASSERT_TRUE(value) << text;
    auto from_value = read_record<Sample>(*value);
    TextReader reader(text);
    // Must be set before reading; the plain read_record_text<Sample>(text) in the test above
    // reports a repeated key as an error.
    reader.set_repeated_keys(RepeatedKeys::later_wins);
    Sample straight;
    auto read = read_record_text(reader, record_spec<Sample>(), straight);
    // Only success or failure is compared, as the error texts differ between the routes. Being an
    // ASSERT, it also makes it valid to dereference from_value below whenever read succeeded.
    ASSERT_EQ(read.has_value(), from_value.has_value()) << text;
    if (read) {
      EXPECT_EQ(straight, *from_value) << text;
    }
  }
}

}  // namespace
}  // namespace json
