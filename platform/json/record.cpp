/*
 * Holds the parts of the record codecs that need no template: the wordings for wrong types and
 * lengths, the scalar readers and the lookup of enumeration names. The from_value readers return
 * bare messages, while the from_text readers return messages that end in a position. A from_text
 * reader peeks at one byte to decide whether the wanted token can follow, and hands anything else
 * to text_type_error. Enumeration lookups return an index and leave adding a position to the
 * caller.
 */
#include "platform/json/record.h"

#include <fmt/format.h>

namespace json {

std::string record_wanted(std::string_view name) {
  return fmt::format("struct {}", name);
}

std::string record_length_wanted(std::string_view name, std::size_t fields) {
  // Only a count of one drops the "s": 1 gives "with 1 element", 0 gives "with 0 elements".
  return fmt::format("struct {} with {} element{}", name, fields, fields == 1 ? "" : "s");
}

std::optional<Number> number_of(const Value& value) {
  // Only the member that kind names is filled and the others stay zero, so callers must test kind
  // before reading one.
  Number n;
  switch (value.type()) {
    case Value::value_t::number_unsigned:
      n.kind = Number::Kind::unsigned_whole;
      n.u = value.get<std::uint64_t>();
      return n;
    case Value::value_t::number_integer:
      n.kind = Number::Kind::signed_whole;
      n.i = value.get<std::int64_t>();
      return n;
    case Value::value_t::number_float:
      n.kind = Number::Kind::floating;
      n.d = value.get<double>();
      return n;
    default:
      return std::nullopt;
  }
}

base::Result<void> text_type_error(TextReader& reader, std::string_view wanted) {
  // The value is read whole before it is named, so malformed text reports its own syntax error:
  // "[1" where a boolean is wanted fails as an unfinished list, not as a wrong type.
  Value value = TRY(reader.value());
  return base::err(reader.error_after(invalid_type(found(value), wanted)));
}

base::Result<void> Codec<bool>::from_value(const Value& value, bool& out) {
  if (!value.is_boolean()) return base::err(invalid_type(found(value), "a boolean"));
  out = value.get<bool>();
  return {};
}

base::Result<void> Codec<bool>::from_text(TextReader& reader, bool& out) {
  char c = reader.peek();
  if (c != 't' && c != 'f') return text_type_error(reader, "a boolean");
  out = TRY(reader.boolean());
  return {};
}

base::Result<void> Codec<std::string>::from_value(const Value& value, std::string& out) {
  if (!value.is_string()) return base::err(invalid_type(found(value), "a string"));
  out = value.get_ref<const std::string&>();
  return {};
}

base::Result<void> Codec<std::string>::from_text(TextReader& reader, std::string& out) {
  if (reader.peek() != '"') return text_type_error(reader, "a string");
  std::string_view text = TRY(reader.string_view());
  // The view is only borrowed until the next token is read, so the bytes are copied out here.
  out.assign(text.data(), text.size());
  return {};
}

base::Result<void> Codec<std::filesystem::path>::from_value(const Value& value,
                                                            std::filesystem::path& out) {
  if (!value.is_string()) return base::err(invalid_type(found(value), "path string"));
  out = value.get_ref<const std::string&>();
  return {};
}

base::Result<void> Codec<std::filesystem::path>::from_text(TextReader& reader,
                                                           std::filesystem::path& out) {
  if (reader.peek() != '"') return text_type_error(reader, "path string");
  out = TRY(reader.string_view());
  return {};
}

base::Result<void> Codec<Value>::from_value(const Value& value, Value& out) {
  out = value;
  return {};
}

base::Result<void> Codec<Value>::from_text(TextReader& reader, Value& out) {
  out = TRY(reader.value());
  return {};
}

base::Result<std::size_t> enum_name_index(std::string_view name,
                                          std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The position found is cast to the enumerator by Codec<E>, so names must stay in enumerator
    // order.
    if (names[i] == name) return i;
  }
  return base::err(unknown_variant(name, names));
}

base::Result<std::size_t> enum_index(const Value& value, std::span<const std::string_view> names,
                                     bool unit_may_be_empty_map) {
  auto lookup = [&](const std::string& name) { return enum_name_index(name, names); };
  if (value.is_string()) return lookup(value.get_ref<const std::string&>());
  if (value.is_object()) {
    // The size test must precede begin(), since an empty object has no first entry to refer to.
    if (value.size() != 1) return base::err(invalid_value("map", "map with a single key"));
    const auto& [name, unit] = *value.get_ref<const Object&>().begin();
    auto index = lookup(name);
    // An unknown name is reported before its value is looked at: {"nope": 5} fails for the name,
    // not for the 5.
    if (!index) return index;
    bool empty_map = unit.is_object() && unit.empty();
    // Null passes for every enumeration, {} only where the caller allows it.
    if (!unit.is_null() && !(unit_may_be_empty_map && empty_map)) {
      return base::err(invalid_type(found(unit), "unit"));
    }
    return index;
  }
  return base::err(invalid_type(found(value), "string or map"));
}

}  // namespace json
