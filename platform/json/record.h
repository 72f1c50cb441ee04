#pragma once

// Records declared once as a table of fields, read from a JSON value or
// straight from JSON text, and written into a JSON value.
//
// Reading from a value sees an object's keys in ascending byte order (the
// value is a sorted map whose repeated keys kept the later one). Reading from
// text sees them in file order and refuses a repeated field with "duplicate
// field `k`", unless the reader lets the later value win (RepeatedKeys): then
// the later value replaces the earlier one as it does in a value, and a text
// that reads gives the record its value gives. Both skip unlisted keys, take
// an array as the fields in table order, and report the first failure only
// (the first in key order from a value, in file order from text).

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "platform/json/errors.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"

namespace json {

enum class Presence : std::uint8_t {
  // A missing key fails with "missing field `k`"; so does a missing trailing
  // array element.
  required,
  // A missing key or trailing array element keeps the record's default.
  defaulted,
  // A missing key reads as absent, but a missing trailing array element
  // fails; written only when present.
  optional,
};

template <class R>
struct Field {
  std::string_view key;
  Presence presence;
  base::Result<void> (*from_value)(const Value&, R&);
  base::Result<void> (*from_text)(TextReader&, R&);
  Value (*to_value)(const R&);  // null for records never written
  // Sets a default that must be computed when it is needed; without it a
  // missing field keeps the initial record's value.
  void (*fill_default)(R&);
};

template <class R>
void take_default(const Field<R>& field, R& record) {
  if (field.fill_default != nullptr) field.fill_default(record);
}

template <class R>
struct RecordSpec {
  std::string_view name;  // as in "struct Status"
  std::span<const Field<R>> fields;
  // The record with every defaulted field at its default (or a placeholder
  // where the field computes its default).
  R (*initial)();
};

// A record type read through its table specialises this.
template <class R>
const RecordSpec<R>& record_spec();

// Codec<T> reads and writes one value type:
//   static base::Result<void> from_value(const Value&, T&);
//   static base::Result<void> from_text(TextReader&, T&);  (when read from text)
//   static Value to_value(const T&);                      (when written)
// The primary template serves records.
template <class R>
struct Codec;

// Enumerations list their JSON names in enumerator order (values 0..N-1).
template <class E>
struct EnumNames;

// ---- records ---------------------------------------------------------------

std::string record_wanted(std::string_view name);
std::string record_length_wanted(std::string_view name, std::size_t fields);
inline constexpr std::string_view kFewerElements = "fewer elements in array";

// Whether a table's key (never empty) is this key. Keys of one table mostly
// differ in length or first byte, which settles most comparisons.
inline bool same_key(std::string_view table_key, std::string_view key) {
  return table_key.size() == key.size() && table_key[0] == key[0] &&
         std::memcmp(table_key.data(), key.data(), key.size()) == 0;
}

template <class R>
int field_index(const RecordSpec<R>& spec, std::string_view key) {
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (same_key(spec.fields[i].key, key)) return static_cast<int>(i);
  }
  return -1;
}

template <class R>
base::Result<R> read_object(const Object& object, const RecordSpec<R>& spec) {
  R record = spec.initial();
  std::uint64_t seen = 0;
  for (const auto& [key, value] : object) {
    int i = field_index(spec, key);
    if (i < 0) continue;
    TRY(spec.fields[static_cast<std::size_t>(i)].from_value(value, record));
    seen |= std::uint64_t{1} << i;
  }
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (seen >> i & 1) continue;
    if (spec.fields[i].presence == Presence::required) {
      return base::err(missing_field(spec.fields[i].key));
    }
    take_default(spec.fields[i], record);
  }
  return record;
}

// The array form: elements are the fields in table order. too_long is the
// wanted wording for surplus elements.
template <class R>
base::Result<R> read_elements(std::span<const Value> elements, const RecordSpec<R>& spec,
                              std::string_view too_long) {
  R record = spec.initial();
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    const Field<R>& field = spec.fields[i];
    if (i >= elements.size()) {
      if (field.presence == Presence::defaulted) {
        take_default(field, record);
        continue;
      }
      return base::err(invalid_length(i, record_length_wanted(spec.name, spec.fields.size())));
    }
    TRY(field.from_value(elements[i], record));
  }
  if (elements.size() > spec.fields.size()) {
    return base::err(invalid_length(elements.size(), too_long));
  }
  return record;
}

template <class R>
base::Result<R> read_record(const Value& value, const RecordSpec<R>& spec) {
  if (value.is_object()) return read_object(value.get_ref<const Object&>(), spec);
  if (value.is_array())
    return read_elements<R>(value.get_ref<const Array&>(), spec, kFewerElements);
  return base::err(invalid_type(found(value), record_wanted(spec.name)));
}

template <class R>
base::Result<R> read_record(const Value& value) {
  return read_record(value, record_spec<R>());
}

// Reads the object at the reader's cursor (which must be at its "{") as a
// record, giving the fields its keys named: bit i for field i.
template <class R>
base::Result<std::uint64_t> read_object_text(TextReader& reader, const RecordSpec<R>& spec,
                                             R& record) {
  record = spec.initial();
  TRY(reader.begin_object());
  std::uint64_t seen = 0;
  bool refuse_repeats = reader.repeated_keys() == RepeatedKeys::refused;
  // Keys usually come in table order: the field after the last one read
  // is tried first.
  std::size_t expected = 0;
  for (bool first = true;; first = false) {
    std::string_view key;
    if (!TRY(reader.next_member(first, key))) break;
    int i = expected < spec.fields.size() && same_key(spec.fields[expected].key, key)
                ? static_cast<int>(expected)
                : field_index(spec, key);
    if (i < 0) {
      TRY(reader.skip());
      continue;
    }
    // A later value replaces the earlier one whole: every field reader
    // sets its member afresh.
    if (refuse_repeats && (seen >> i & 1))
      return base::err(reader.error_after(duplicate_field(key)));
    seen |= std::uint64_t{1} << i;
    expected = static_cast<std::size_t>(i) + 1;
    TRY(spec.fields[static_cast<std::size_t>(i)].from_text(reader, record));
  }
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (seen >> i & 1) continue;
    if (spec.fields[i].presence == Presence::required) {
      return base::err(reader.error_after(missing_field(spec.fields[i].key)));
    }
    take_default(spec.fields[i], record);
  }
  return seen;
}

// Reads a record at the reader's cursor.
template <class R>
base::Result<void> read_record_text(TextReader& reader, const RecordSpec<R>& spec, R& record) {
  char c = reader.peek();
  if (c == '{') {
    TRY(read_object_text(reader, spec, record));
    return {};
  }
  if (c == '[') {
    record = spec.initial();
    TRY(reader.begin_array());
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
      if (!TRY(reader.next_element(i == 0))) {
        for (std::size_t k = i; k < spec.fields.size(); ++k) {
          if (spec.fields[k].presence != Presence::defaulted) {
            return base::err(reader.error_after(
                invalid_length(k, record_length_wanted(spec.name, spec.fields.size()))));
          }
          take_default(spec.fields[k], record);
        }
        return {};
      }
      TRY(spec.fields[i].from_text(reader, record));
    }
    return reader.end_array();
  }
  Value value = TRY(reader.value());
  return base::err(reader.error_after(invalid_type(found(value), record_wanted(spec.name))));
}

// Reads one whole JSON text as a record: the record, then only white space.
template <class R>
base::Result<R> read_record_text(std::string_view text) {
  TextReader reader(text);
  R record{};
  TRY(read_record_text(reader, record_spec<R>(), record));
  TRY(reader.finish());
  return record;
}

template <class R>
Value write_record(const R& record, const RecordSpec<R>& spec) {
  Value out = Value::object();
  auto& object = out.get_ref<Object&>();
  for (const Field<R>& field : spec.fields) {
    Value value = field.to_value(record);
    if (field.presence == Presence::optional && value.is_null()) continue;
    object.insert_or_assign(std::string(field.key), std::move(value));
  }
  return out;
}

template <class R>
Value write_record(const R& record) {
  return write_record(record, record_spec<R>());
}

// A record with its own from_value (and to_value) is read (and written)
// through them, and from text through its own from_text when it has one;
// any other record through its table.
template <class R>
struct Codec {
  static base::Result<void> from_value(const Value& value, R& out) {
    base::Result<R> record = [&] {
      if constexpr (requires { R::from_value(value); }) {
        return R::from_value(value);
      } else {
        return read_record(value, record_spec<R>());
      }
    }();
    out = TRY(std::move(record));
    return {};
  }
  static base::Result<void> from_text(TextReader& reader, R& out) requires(
      requires(TextReader& t, R& r) { R::from_text(t, r); } ||
      !requires(const Value& v) { R::from_value(v); }) {
    if constexpr (requires { R::from_text(reader, out); }) {
      return R::from_text(reader, out);
    } else {
      return read_record_text(reader, record_spec<R>(), out);
    }
  }
  static Value to_value(const R& record) {
    if constexpr (requires { record.to_value(); }) {
      return record.to_value();
    } else {
      return write_record(record, record_spec<R>());
    }
  }
};

// ---- fields ----------------------------------------------------------------

namespace detail {
template <class M>
struct member_of;
template <class R, class T>
struct member_of<T R::*> {
  using record = R;
  using type = T;
};
}  // namespace detail

// One row of a record's table: the member, its key and its presence.
template <auto M>
constexpr Field<typename detail::member_of<decltype(M)>::record> field(
    std::string_view key, Presence presence = Presence::defaulted,
    void (*fill_default)(typename detail::member_of<decltype(M)>::record&) = nullptr) {
  using R = typename detail::member_of<decltype(M)>::record;
  using T = typename detail::member_of<decltype(M)>::type;
  Field<R> out{key, presence, nullptr, nullptr, nullptr, fill_default};
  out.from_value = [](const Value& value, R& record) {
    return Codec<T>::from_value(value, record.*M);
  };
  if constexpr (requires(TextReader & reader, T & x) { Codec<T>::from_text(reader, x); }) {
    out.from_text = [](TextReader& reader, R& record) {
      return Codec<T>::from_text(reader, record.*M);
    };
  } else {
    // Types without a reader of their own are read from their whole value.
    out.from_text = [](TextReader& reader, R& record) -> base::Result<void> {
      Value value = TRY(reader.value());
      if (auto r = Codec<T>::from_value(value, record.*M); !r) {
        return base::err(reader.error_after(r.error()));
      }
      return {};
    };
  }
  if constexpr (requires(const T& x) { Codec<T>::to_value(x); }) {
    out.to_value = [](const R& record) { return Codec<T>::to_value(record.*M); };
  }
  return out;
}

// ---- value types -----------------------------------------------------------

// The integer kinds and their wanted wordings.
template <class T>
struct IntegerName;
template <>
struct IntegerName<std::uint32_t> {
  static constexpr std::string_view text = "u32";
};
template <>
struct IntegerName<std::uint64_t> {
  static constexpr std::string_view text = "u64";
};
template <>
struct IntegerName<std::int32_t> {
  static constexpr std::string_view text = "i32";
};
template <>
struct IntegerName<std::int64_t> {
  static constexpr std::string_view text = "i64";
};

// Rule: a whole number within range; a whole number outside it is an invalid
// value, anything else (a float, 60.0 included) an invalid type.
template <class T>
base::Result<T> integer_from(const Number& n) {
  constexpr std::string_view wanted = IntegerName<T>::text;
  if (n.kind == Number::Kind::unsigned_whole) {
    if (n.u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return base::err(invalid_value(found_unsigned(n.u), wanted));
    }
    return static_cast<T>(n.u);
  }
  if (n.kind == Number::Kind::signed_whole) {
    if constexpr (std::is_unsigned_v<T>) {
      return base::err(invalid_value(found_signed(n.i), wanted));
    } else {
      if (n.i < std::numeric_limits<T>::min()) {
        return base::err(invalid_value(found_signed(n.i), wanted));
      }
      return static_cast<T>(n.i);
    }
  }
  return base::err(invalid_type(found_float(n.d), wanted));
}

// Reads the value at the cursor only to name it in a wrong-type failure.
base::Result<void> text_type_error(TextReader& reader, std::string_view wanted);

// The number a JSON value holds, or nothing when it holds no number.
std::optional<Number> number_of(const Value& value);

template <class T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)struct Codec<T> {
  static base::Result<void> from_value(const Value& value, T& out) {
    auto n = number_of(value);
    if (!n) return base::err(invalid_type(found(value), IntegerName<T>::text));
    out = TRY(integer_from<T>(*n));
    return {};
  }
  static base::Result<void> from_text(TextReader& reader, T& out) {
    char c = reader.peek();
    if (c != '-' && (c < '0' || c > '9')) return text_type_error(reader, IntegerName<T>::text);
    Number n = TRY(reader.number());
    auto r = integer_from<T>(n);
    if (!r) return base::err(reader.error_after(r.error()));
    out = *r;
    return {};
  }
  static Value to_value(T value) { return Value(value); }
};

template <>
struct Codec<bool> {
  static base::Result<void> from_value(const Value& value, bool& out);
  static base::Result<void> from_text(TextReader& reader, bool& out);
  static Value to_value(bool value) { return Value(value); }
};

template <>
struct Codec<std::string> {
  static base::Result<void> from_value(const Value& value, std::string& out);
  static base::Result<void> from_text(TextReader& reader, std::string& out);
  static Value to_value(const std::string& value) { return Value(value); }
};

// A path given as a JSON string ("path string").
template <>
struct Codec<std::filesystem::path> {
  static base::Result<void> from_value(const Value& value, std::filesystem::path& out);
  static base::Result<void> from_text(TextReader& reader, std::filesystem::path& out);
  static Value to_value(const std::filesystem::path& value) { return Value(value.string()); }
};

// Any JSON value, kept whole; null is a value here.
template <>
struct Codec<Value> {
  static base::Result<void> from_value(const Value& value, Value& out);
  static base::Result<void> from_text(TextReader& reader, Value& out);
  static Value to_value(const Value& value) { return value; }
};

// Null reads as absent and absent writes as null.
template <class T>
struct Codec<std::optional<T>> {
  static base::Result<void> from_value(const Value& value, std::optional<T>& out) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    T inner{};
    TRY(Codec<T>::from_value(value, inner));
    out = std::move(inner);
    return {};
  }
  static base::Result<void> from_text(TextReader& reader, std::optional<T>& out) requires
      requires(TextReader& t, T& x) {
    Codec<T>::from_text(t, x);
  }
  {
    if (reader.peek() == 'n') {
      out.reset();
      return reader.null();
    }
    T inner{};
    TRY(Codec<T>::from_text(reader, inner));
    out = std::move(inner);
    return {};
  }
  static Value to_value(const std::optional<T>& value) requires requires(const T& x) {
    Codec<T>::to_value(x);
  }
  { return value ? Codec<T>::to_value(*value) : Value(nullptr); }
};

inline constexpr std::string_view kSequence = "a sequence";

// A list must be an array; the first failing element ends the read.
template <class T>
struct Codec<std::vector<T>> {
  static base::Result<void> from_value(const Value& value, std::vector<T>& out) {
    if (!value.is_array()) return base::err(invalid_type(found(value), kSequence));
    const auto& array = value.get_ref<const Array&>();
    out.clear();
    out.reserve(array.size());
    for (const Value& element : array) {
      T item{};
      TRY(Codec<T>::from_value(element, item));
      out.push_back(std::move(item));
    }
    return {};
  }
  static base::Result<void> from_text(TextReader& reader, std::vector<T>& out) requires
      requires(TextReader& t, T& x) {
    Codec<T>::from_text(t, x);
  }
  {
    if (reader.peek() != '[') return text_type_error(reader, kSequence);
    TRY(reader.begin_array());
    out.clear();
    for (bool first = true;; first = false) {
      if (!TRY(reader.next_element(first))) return {};
      T& item = out.emplace_back();
      TRY(Codec<T>::from_text(reader, item));
    }
  }
  static Value to_value(const std::vector<T>& list) requires requires(const T& x) {
    Codec<T>::to_value(x);
  }
  {
    Value out = Value::array();
    for (const T& item : list)
      out.push_back(Codec<T>::to_value(item));
    return out;
  }
};

// Enumerations: the name as a string, or an object whose one key is the name
// and whose value is null (or, where EnumNames allows it, an empty object).
base::Result<std::size_t> enum_index(const Value& value, std::span<const std::string_view> names,
                                     bool unit_may_be_empty_map);

// The name as a string, straight from text.
base::Result<std::size_t> enum_name_index(std::string_view name,
                                          std::span<const std::string_view> names);

template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
  static base::Result<void> from_value(const Value& value, E& out) {
    out = static_cast<E>(
        TRY(enum_index(value, EnumNames<E>::names, EnumNames<E>::unit_may_be_empty_map)));
    return {};
  }
  // A name read from text needs no value; the rarer object form is read
  // from its whole value.
  static base::Result<void> from_text(TextReader& reader, E& out) {
    if (reader.peek() == '"') {
      std::string_view name = TRY(reader.string_view());
      auto index = enum_name_index(name, EnumNames<E>::names);
      if (!index) return base::err(reader.error_after(index.error()));
      out = static_cast<E>(*index);
      return {};
    }
    Value value = TRY(reader.value());
    if (auto r = from_value(value, out); !r) return base::err(reader.error_after(r.error()));
    return {};
  }
  static Value to_value(E value) {
    return Value(std::string(EnumNames<E>::names[static_cast<std::size_t>(value)]));
  }
};

}  // namespace json
