#pragma once
// Test support: fills any record type with distinct values through its
// visit, checks its field names, and round-trips it through a record file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"
#include "testing/src/data_folder.hpp"

namespace testing::fill {

// Sets every field a visit reaches to a value other than its default: every
// list or optional gets elements (`elements` each), every number a small
// distinct non-zero value, every text and byte string some content.
class Filler final : public engine::named::Visitor {
 public:
  explicit Filler(std::size_t elements = 2) : elements_(elements) {}
  void leaf(std::string_view name, engine::named::LeafRef value) override;
  void list(std::string_view name, std::size_t& count) override;

 private:
  std::size_t elements_;
  std::uint32_t counter_ = 0;
};

// Walks a visit and lists the field names given twice inside one struct
// (which reading by name could not tell apart), as "outer.name" texts.
class NameCheck final : public engine::named::Visitor {
 public:
  NameCheck();
  void leaf(std::string_view name, engine::named::LeafRef value) override;
  void enter(std::string_view name) override;
  void leave() override;
  void list(std::string_view name, std::size_t& count) override;

  const std::vector<std::string>& repeated() const { return repeated_; }

 private:
  struct Frame {
    bool list = false;
    std::size_t remaining = 0;
    std::string path;
    std::vector<std::string> names;
  };
  // True when the next field is an element of the open list.
  bool element();
  void named(std::string_view name);

  std::vector<Frame> frames_;
  std::vector<std::string> repeated_;
};

template <engine::named::Record T>
T filled(std::size_t elements = 2) {
  T value{};
  Filler filler(elements);
  value.visit(filler);
  return value;
}

template <engine::named::Record T>
std::vector<std::string> repeated_names() {
  T value = filled<T>();
  NameCheck check;
  value.visit(check);
  return check.repeated();
}

// Fills a T, writes it as record `name` under `folder`, reads it back and
// answers what went wrong: empty when the record came back equal, and the
// filled value differed from a default one.
template <engine::named::Record T>
std::string round_trip_fault(const std::filesystem::path& folder, std::string_view name) {
  T value = filled<T>();
  if (value == T{}) return "filling left the value as a default one";
  if (auto s = engine::named::write_record(folder, name, value); !s) return "not written: " + s.error();
  auto back = engine::named::read_record<T>(folder, name);
  if (!back) return "not read: " + back.error();
  if (!(*back == value)) return "read back different";
  return {};
}

// Everything the round trip and the name check find wrong with record type
// T: empty when nothing.
template <engine::named::Record T>
std::string record_fault() {
  data_folder::Temp temp;
  std::string fault = round_trip_fault<T>(temp.path(), "kind/record");
  for (const std::string& name : repeated_names<T>()) fault += " field name given twice: " + name;
  return fault;
}

}  // namespace testing::fill
