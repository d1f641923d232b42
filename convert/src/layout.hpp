#pragma once
// Reads a record of the game's tables out of a program file by the release's
// facts: every field of the record is found by its path ("tables.sine") in
// the facts' tables, read there, and a struct or list placed by a fact is read
// field after field at each field's own width, little-endian. Tables whose
// console layout is fixed (animation entries, camera roads) are read by their
// own readers. Nothing is read outside the slice; a place the facts lack
// fails naming it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/facts.hpp"
#include "convert/src/tables3d.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"

namespace convert::layout {

// A struct read by a fixed reader: its leaves in visit order, as numbers,
// and the bytes it takes.
struct Fixed {
  std::vector<std::int64_t> leaves;
  std::size_t bytes = 0;
};
using FixedReader = std::function<engine::Result<Fixed>(const tables3d::Bytes& bytes, std::size_t at)>;

// The fixed readers by the path of the struct or list of structs they read.
using FixedReaders = std::map<std::string, FixedReader, std::less<>>;

// The leaves of a record, in visit order, as numbers (texts and byte lists
// are left out).
template <engine::named::Record T>
std::vector<std::int64_t> leaves_of(T value);

// A fixed reader from a function giving a record.
template <engine::named::Record T>
FixedReader fixed(std::function<engine::Result<T>(const tables3d::Bytes&, std::size_t)> read, std::size_t bytes) {
  return [read = std::move(read), bytes](const tables3d::Bytes& b, std::size_t at) -> engine::Result<Fixed> {
    auto value = read(b, at);
    if (!value) return std::move(value).take_error();
    return Fixed{leaves_of(std::move(*value)), bytes};
  };
}

// The readers of the tables whose console layout is fixed: the 16-byte
// animation entries (playback 0: the routine word is not read) and the
// 24-byte camera roads, for the given paths.
FixedReaders anim_entries(std::initializer_list<std::string_view> paths);
FixedReaders camera_roads(std::initializer_list<std::string_view> paths);

// Walks `visit` over the bytes, filling it from the tables named
// `prefix` + "." + path.
engine::Status walk(const tables3d::Bytes& bytes, const facts::Release& release, std::string_view prefix,
                    const FixedReaders& fixed, const std::function<void(engine::named::Visitor&)>& visit);

template <engine::named::Record T>
engine::Result<T> read(const tables3d::Bytes& bytes, const facts::Release& release, std::string_view prefix,
                       const FixedReaders& fixed = {}) {
  T value{};
  if (auto s = walk(bytes, release, prefix, fixed, [&](engine::named::Visitor& v) { value.visit(v); }); !s) {
    return std::move(s).take_error();
  }
  return value;
}

// Collects numeric leaves.
struct Leaves : engine::named::Visitor {
  std::vector<std::int64_t> out;
  void leaf(std::string_view, engine::named::LeafRef value) override;
};

template <engine::named::Record T>
std::vector<std::int64_t> leaves_of(T value) {
  Leaves v;
  value.visit(v);
  return std::move(v.out);
}

}  // namespace convert::layout
