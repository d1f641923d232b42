#pragma once
// Record files: the one on-disk format of converted and baked data and of
// save contents. A record type lists its fields once, in a visit; the same
// visit writes and reads it. Reading goes by field name, so records written
// by an older or newer field list still read: unknown stored fields are
// passed over and missing ones leave the value as it was.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/src/files.hpp"
#include "engine/core/src/result.hpp"

namespace engine::named {

// The twelve leaf value types. The numbers are the file's own tags.
enum class Type : std::uint8_t {
  I8 = 1, I16, I32, I64, U8, U16, U32, U64, F32, Bool, Text, Bytes,
};

// "i8" ... "bytes", as messages name them.
std::string_view type_text(Type type);
// A number's width in bytes (a bool one); 0 for a text or bytes.
std::size_t width_of(Type type);

// One field's storage: the type tells what `at` points to (std::int8_t ...
// float, bool, std::string, std::vector<std::uint8_t>).
struct LeafRef {
  Type type;
  void* at;
};

// A vector of numbers handed over whole, so the codec can copy it in one go.
struct NumbersRef {
  Type type;
  void* vector;
  std::size_t (*size)(void* vector);
  void* (*resize)(void* vector, std::size_t count);  // answers the data
  void* (*data)(void* vector);
};

// The walker a visit talks to. The writer records what it is given; the
// reader fills it. `list` comes before a list's elements: the writer reports
// the count, the reader sets it (a missing list leaves the count as given).
// Each element is then visited under the list's own name: a `leaf`, or an
// `enter`/visit/`leave` for a struct element.
class Visitor {
 public:
  virtual ~Visitor() = default;
  virtual void leaf(std::string_view name, LeafRef value) = 0;
  virtual void enter(std::string_view name) {}
  virtual void leave() {}
  virtual void list(std::string_view name, std::size_t& count) {}
  // A list of numbers. The default walks it as a list of leaves.
  virtual void numbers(std::string_view name, NumbersRef value);
};

// ---- the field helpers a visit calls -------------------------------------

template <typename T>
concept Record = requires(T& value, Visitor& v) { value.visit(v); };

template <typename T>
struct LeafTypeOf;
template <> struct LeafTypeOf<std::int8_t> { static constexpr Type value = Type::I8; };
template <> struct LeafTypeOf<std::int16_t> { static constexpr Type value = Type::I16; };
template <> struct LeafTypeOf<std::int32_t> { static constexpr Type value = Type::I32; };
template <> struct LeafTypeOf<std::int64_t> { static constexpr Type value = Type::I64; };
template <> struct LeafTypeOf<std::uint8_t> { static constexpr Type value = Type::U8; };
template <> struct LeafTypeOf<std::uint16_t> { static constexpr Type value = Type::U16; };
template <> struct LeafTypeOf<std::uint32_t> { static constexpr Type value = Type::U32; };
template <> struct LeafTypeOf<std::uint64_t> { static constexpr Type value = Type::U64; };
template <> struct LeafTypeOf<float> { static constexpr Type value = Type::F32; };
template <> struct LeafTypeOf<bool> { static constexpr Type value = Type::Bool; };
template <> struct LeafTypeOf<std::string> { static constexpr Type value = Type::Text; };
template <> struct LeafTypeOf<std::vector<std::uint8_t>> { static constexpr Type value = Type::Bytes; };

template <typename T>
concept Leaf = requires { LeafTypeOf<T>::value; };

template <typename T>
concept Number = Leaf<T> && (std::is_arithmetic_v<T>) && !std::is_same_v<T, bool>;

// Every element type but the byte, whose vector is the bytes leaf.
template <typename T>
concept NotByte = !std::is_same_v<T, std::uint8_t>;

template <typename T>
concept Enum = std::is_enum_v<T> && Leaf<std::underlying_type_t<T>>;

template <Leaf T>
void field(Visitor& v, std::string_view name, T& value) {
  v.leaf(name, LeafRef{LeafTypeOf<T>::value, &value});
}

// An enumeration is stored as its underlying integer.
template <Enum T>
void field(Visitor& v, std::string_view name, T& value) {
  using U = std::underlying_type_t<T>;
  U raw = static_cast<U>(value);
  v.leaf(name, LeafRef{LeafTypeOf<U>::value, &raw});
  value = static_cast<T>(raw);
}

template <Record T>
void field(Visitor& v, std::string_view name, T& value) {
  v.enter(name);
  value.visit(v);
  v.leave();
}

// A list of numbers (bytes are a leaf of their own: std::vector<std::uint8_t>).
template <Number T>
  requires NotByte<T>
void field(Visitor& v, std::string_view name, std::vector<T>& values) {
  NumbersRef ref{
      LeafTypeOf<T>::value,
      &values,
      [](void* p) { return static_cast<std::vector<T>*>(p)->size(); },
      [](void* p, std::size_t n) -> void* {
        auto* vec = static_cast<std::vector<T>*>(p);
        vec->resize(n);
        return vec->data();
      },
      [](void* p) -> void* { return static_cast<std::vector<T>*>(p)->data(); },
  };
  v.numbers(name, ref);
}

template <NotByte T>
void field(Visitor& v, std::string_view name, std::vector<T>& values);

template <typename T>
void field(Visitor& v, std::string_view name, std::optional<T>& value);

template <typename T, std::size_t N>
void field(Visitor& v, std::string_view name, std::array<T, N>& values);

// A list of texts, structs, optionals or lists.
template <NotByte T>
void field(Visitor& v, std::string_view name, std::vector<T>& values) {
  std::size_t count = values.size();
  v.list(name, count);
  values.resize(count);
  for (auto& value : values) field(v, name, value);
}

// An optional value is a list of none or one. A stored list of more (a field
// that was a list when written) gives its first; the rest is passed over, so
// that the fields after it are read from their own places.
template <typename T>
void field(Visitor& v, std::string_view name, std::optional<T>& value) {
  std::size_t count = value.has_value() ? 1 : 0;
  v.list(name, count);
  if (count == 0) {
    value.reset();
    return;
  }
  if (!value) value.emplace();
  field(v, name, *value);
  for (std::size_t i = 1; i < count; ++i) {
    T spare{};
    field(v, name, spare);
  }
}

// A fixed-length array is a list; a stored list of another length fills what
// fits and leaves the rest.
template <typename T, std::size_t N>
void field(Visitor& v, std::string_view name, std::array<T, N>& values) {
  std::size_t count = N;
  v.list(name, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i < N) {
      field(v, name, values[i]);
    } else {
      T spare{};
      field(v, name, spare);
    }
  }
}

// ---- files ---------------------------------------------------------------

inline constexpr std::string_view MAGIC = "NAMEDREC";
// The version written. Version 2 ends with a CRC-32 of its compressed body,
// checked before anything is decompressed; version 1 (no check) still reads.
inline constexpr std::uint32_t VERSION = 2;
inline constexpr std::uint32_t OLDEST_VERSION = 1;
// The one wording of a record whose bytes were changed or cut: its check
// does not match (version 2), or its body does not decompress (version 1).
inline constexpr std::string_view NOT_ITS_CHECK = "a damaged record: its bytes do not match its check";
inline constexpr std::string_view NOT_DECOMPRESSED = "a damaged record: its compressed body does not decompress";
// Bodies larger than this are refused as damaged, whatever the frame claims.
inline constexpr std::uint64_t BODY_CAP = std::uint64_t{1} << 30;
// The most bytes a record file of a body of at most `body` bytes can take:
// the frame, and the compressor's worst case for bytes it cannot shrink.
constexpr std::uint64_t file_bound(std::uint64_t body) { return MAGIC.size() + 8 + body + body / 128 + (64 << 10); }
// Structs and lists nest at most this deep.
inline constexpr int DEPTH_CAP = 64;
// Fields and list elements a record may hold at most. Each costs the decoder
// about 28 bytes, however few bytes it takes in the file, so a small
// damaged file could otherwise make it reserve gigabytes.
inline constexpr std::uint64_t NODE_CAP = std::uint64_t{1} << 23;

// What one decode accepts at most; callers reading small records from
// untrusted places (saves) ask for less.
struct Limits {
  std::uint64_t body = BODY_CAP;
  std::uint64_t nodes = NODE_CAP;
};

// Runs a visit as a writer and answers the whole record file's bytes.
Result<std::vector<std::uint8_t>> encode_visit(void (*visit)(void*, Visitor&), void* value);
// Runs a visit as a reader over a record file's bytes.
Status decode_visit(std::span<const std::uint8_t> bytes, void (*visit)(void*, Visitor&), void* value,
                    const Limits& limits = {});

// Reads an already decompressed body (the decoder's second half; the
// fuzzer drives it directly).
Status decode_body_visit(std::span<const std::uint8_t> body, void (*visit)(void*, Visitor&), void* value,
                         const Limits& limits = {});

template <Record T>
Result<std::vector<std::uint8_t>> encode(T& value) {
  return encode_visit([](void* p, Visitor& v) { static_cast<T*>(p)->visit(v); }, &value);
}

template <Record T>
Status decode_into(std::span<const std::uint8_t> bytes, T& value, const Limits& limits = {}) {
  return decode_visit(bytes, [](void* p, Visitor& v) { static_cast<T*>(p)->visit(v); }, &value, limits);
}

template <Record T>
Result<T> decode(std::span<const std::uint8_t> bytes, const Limits& limits = {}) {
  T value{};
  Status status = decode_into(bytes, value, limits);
  if (!status) return std::move(status).take_error();
  return value;
}

// The file of record `name` ("meshes/x", "maps/maps") under `folder`:
// "<folder>/<name>.rec". Only plain relative path parts make a name.
Result<std::filesystem::path> file_of(const std::filesystem::path& folder, std::string_view name);

// Creates the parent folder and writes the bytes through a temporary file
// renamed over the target, synced unless `sync` says later
// (files::write_replacing).
Status write_into_place(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        files::Sync sync = files::Sync::now);

// Writes the record of a visit at `path` as `write_into_place` does,
// compressing the body into the file as it is made: the record is never held
// whole in memory, so a large one costs no more per byte than a small one.
Status write_visit(const std::filesystem::path& path, void (*visit)(void*, Visitor&), void* value,
                   files::Sync sync = files::Sync::now);

template <Record T>
Status write_record(const std::filesystem::path& folder, std::string_view name, T& value,
                    files::Sync sync = files::Sync::now) {
  auto path = file_of(folder, name);
  if (!path) return std::move(path).take_error();
  return write_visit(*path, [](void* p, Visitor& v) { static_cast<T*>(p)->visit(v); }, &value, sync);
}

// Reads the whole file of a record; errors name the path.
Result<std::vector<std::uint8_t>> read_record_bytes(const std::filesystem::path& folder, std::string_view name);

template <Record T>
Result<T> read_record(const std::filesystem::path& folder, std::string_view name) {
  auto bytes = read_record_bytes(folder, name);
  if (!bytes) return std::move(bytes).take_error();
  T value{};
  Status status = decode_into(*bytes, value);
  if (!status) {
    auto path = file_of(folder, name);
    return fail("{}: {}", path ? path->string() : std::string(name), status.error());
  }
  return value;
}

// For a reader that goes on without a record it could not read: when the
// file `file` is there, why is said once a process as "[{tag}] {file}:
// {why}: left out" (a `why` that begins with the file's path is said as it
// is); a file that is not there is a record the data lacks, and nothing is
// said.
void say_unread(std::string_view tag, const std::filesystem::path& file, std::string_view why);

// `read_record` for such a reader: the record, or none, said as above.
template <Record T>
std::optional<T> read_or_say(const std::filesystem::path& folder, std::string_view name, std::string_view tag) {
  auto read = read_record<T>(folder, name);
  if (read) return std::move(*read);
  auto path = file_of(folder, name);
  say_unread(tag, path ? *path : std::filesystem::path(std::string(name)), read.error());
  return std::nullopt;
}

// ---- named values and moment lines ---------------------------------------

// A named state value: a signed 64-bit number, a text or a list of values.
struct Value {
  std::variant<std::int64_t, std::string, std::vector<Value>> held;

  Value() : held(std::int64_t{0}) {}
  Value(std::int64_t number) : held(number) {}
  Value(std::string text) : held(std::move(text)) {}
  Value(const char* text) : held(std::string(text)) {}
  Value(std::vector<Value> values) : held(std::move(values)) {}

  friend bool operator==(const Value&, const Value&) = default;

  // The text written after "=" in a moment: a number in decimal, a text as
  // it is, a list as "[a,b,...]".
  std::string moment_text() const;
};

using Values = std::vector<std::pair<std::string, Value>>;

// One line of JSON without its final newline:
// {"moment":...,"time":...,"values":{name: value, ...}}.
std::string moment_line(std::string_view moment, double time, const Values& values);

// The named-line state of a recorded run.
struct Moments {
  std::string start_name;
  Value start_value;
  std::vector<std::string> watched;
  std::vector<std::optional<Value>> last;
  bool started = false;
};

}  // namespace engine::named
