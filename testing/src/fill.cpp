/*
 * Two visitors driven by a record's visit: one writes a value into each leaf and lengthens short
 * lists, the other keeps a stack of open structs and lists to find names repeated inside one
 * struct. Filling comes first, so that the name check also walks into lists that would be empty by
 * default.
 */
#include "testing/src/fill.hpp"

#include <algorithm>
#include <cstring>

namespace testing::fill {

using engine::named::LeafRef;
using engine::named::Type;

void Filler::leaf(std::string_view name, LeafRef value) {
  // The count starts at 1, and small stays within 1 to 120, so it fits an int8_t and is never
  // zero: 119 gives 120, 120 gives 1.
  const std::uint32_t n = ++counter_;
  const auto small = static_cast<std::uint8_t>(n % 120 + 1);
  switch (value.type) {
    case Type::I8: *static_cast<std::int8_t*>(value.at) = static_cast<std::int8_t>(small); break;
    case Type::I16: *static_cast<std::int16_t*>(value.at) = static_cast<std::int16_t>(-static_cast<int>(small)); break;
    case Type::I32: *static_cast<std::int32_t*>(value.at) = -static_cast<std::int32_t>(n) * 1000; break;
    case Type::I64: *static_cast<std::int64_t*>(value.at) = -static_cast<std::int64_t>(n) << 33; break;
    case Type::U8: *static_cast<std::uint8_t*>(value.at) = small; break;
    // At least 301, more than one byte can hold.
    case Type::U16: *static_cast<std::uint16_t*>(value.at) = static_cast<std::uint16_t>(n + 300); break;
    case Type::U32: *static_cast<std::uint32_t*>(value.at) = n * 70000u; break;
    case Type::U64: *static_cast<std::uint64_t*>(value.at) = std::uint64_t{n} << 40; break;
    case Type::F32: *static_cast<float*>(value.at) = static_cast<float>(n) + 0.25f; break;
    case Type::Bool: *static_cast<bool*>(value.at) = true; break;
    case Type::Text: *static_cast<std::string*>(value.at) = std::string(name) + "-" + std::to_string(n); break;
    case Type::Bytes:
      *static_cast<std::vector<std::uint8_t>*>(value.at) = {static_cast<std::uint8_t>(n), 0, 255};
      break;
  }
}

void Filler::list(std::string_view, std::size_t& count) { count = std::max(count, elements_); }

NameCheck::NameCheck() { frames_.push_back(Frame{false, 0, "", {}}); }

// Lists have no closing call, so a used-up list is dropped here, when the next field arrives.
bool NameCheck::element() {
  while (frames_.size() > 1 && frames_.back().list && frames_.back().remaining == 0) frames_.pop_back();
  Frame& top = frames_.back();
  if (!top.list) return false;
  --top.remaining;
  return true;
}

void NameCheck::named(std::string_view name) {
  if (element()) return;
  Frame& top = frames_.back();
  std::string own(name);
  if (std::find(top.names.begin(), top.names.end(), own) != top.names.end()) {
    repeated_.push_back(top.path.empty() ? own : top.path + "." + own);
  }
  top.names.push_back(own);
}

void NameCheck::leaf(std::string_view name, LeafRef) { named(name); }

void NameCheck::enter(std::string_view name) {
  std::string path = frames_.back().path;
  // Runs before the push, so the name counts in the outer struct.
  named(name);
  frames_.push_back(Frame{false, 0, path.empty() ? std::string(name) : path + "." + std::string(name), {}});
}

// A struct may end in a used-up list; without the loop, the pop would take that list's frame and
// leave the struct open.
void NameCheck::leave() {
  while (frames_.size() > 1 && frames_.back().list && frames_.back().remaining == 0) frames_.pop_back();
  if (frames_.size() > 1) frames_.pop_back();
}

void NameCheck::list(std::string_view name, std::size_t& count) {
  std::string path = frames_.back().path;
  named(name);
  frames_.push_back(Frame{true, count, path, {}});
}

}  // namespace testing::fill
