#pragma once
// Lays records of the game's tables into a synthetic program file, each top
// field at the end of the bytes so far, and gives the release facts that say
// where: a struct or list placed whole, its fields one after the other at
// their own widths, every list's length a fact of its own. Animation entries
// and camera roads take their 16- and 24-byte console layouts.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "convert/src/facts.hpp"
#include "engine/core/src/named.hpp"

namespace convert::tables_maker {

using engine::named::LeafRef;
using engine::named::NumbersRef;
using engine::named::Type;
using engine::named::width_of;

inline void put(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::uint64_t raw_of(Type type, const void* at) {
  switch (type) {
    case Type::I8: return static_cast<std::uint64_t>(*static_cast<const std::int8_t*>(at));
    case Type::U8: return *static_cast<const std::uint8_t*>(at);
    case Type::Bool: return *static_cast<const bool*>(at) ? 1 : 0;
    case Type::I16: return static_cast<std::uint64_t>(*static_cast<const std::int16_t*>(at));
    case Type::U16: return *static_cast<const std::uint16_t*>(at);
    case Type::I32: return static_cast<std::uint64_t>(*static_cast<const std::int32_t*>(at));
    case Type::U32: return *static_cast<const std::uint32_t*>(at);
    case Type::I64: return static_cast<std::uint64_t>(*static_cast<const std::int64_t*>(at));
    case Type::U64: return *static_cast<const std::uint64_t*>(at);
    default: return 0;
  }
}

class Writer : public engine::named::Visitor {
 public:
  // `anims` and `roads`: the paths whose structs take the console layouts.
  Writer(std::vector<std::uint8_t>& out, std::vector<facts::Table>& tables, std::string prefix,
         std::set<std::string> anims = {}, std::set<std::string> roads = {})
      : out_(out), tables_(tables), anims_(std::move(anims)), roads_(std::move(roads)) {
    frames_.push_back(Frame{std::move(prefix)});
  }

  void leaf(std::string_view name, LeafRef value) override {
    if (capturing_) {
      if (width_of(value.type)) captured_.push_back(raw_of(value.type, value.at));
      return;
    }
    const std::string path = child(name);
    if (top_level()) place(path);
    if (value.type == Type::Text) {
      const auto& text = *static_cast<const std::string*>(value.at);
      out_.insert(out_.end(), text.begin(), text.end());
      out_.push_back(0);
    } else if (value.type == Type::Bytes) {
      const auto& bytes = *static_cast<const std::vector<std::uint8_t>*>(value.at);
      // A byte list of its own field keeps its length; one as a list's entry ends with its zero.
      if (!frames_.back().list) length(path, bytes.size());
      out_.insert(out_.end(), bytes.begin(), bytes.end());
    } else {
      put(out_, raw_of(value.type, value.at), width_of(value.type));
    }
    element_done();
  }

  void numbers(std::string_view name, NumbersRef ref) override {
    const std::string path = child(name);
    if (top_level()) place(path);
    const std::size_t n = ref.size(ref.vector);
    length(path, n);
    const auto* data = static_cast<const std::uint8_t*>(ref.data(ref.vector));
    const std::size_t width = width_of(ref.type);
    for (std::size_t i = 0; i < n; ++i) put(out_, raw_of(ref.type, data + i * width), width);
    element_done();
  }

  void list(std::string_view name, std::size_t& count) override {
    if (capturing_) return;
    const bool element = frames_.back().list;
    const std::string path = child(name);
    if (top_level()) place(path);
    if (!element) length(path, count);
    if (count == 0) {
      element_done();
      return;
    }
    frames_.push_back(Frame{path, true, count, element});
  }

  void enter(std::string_view name) override {
    if (capturing_) {
      ++capturing_;
      return;
    }
    const std::string path = child(name);
    if (top_level()) place(path);
    frames_.push_back(Frame{path});
    if (anims_.count(path) || roads_.count(path)) {
      capturing_ = 1;
      captured_.clear();
    }
  }

  void leave() override {
    if (capturing_ > 1) {
      --capturing_;
      return;
    }
    if (capturing_) {
      capturing_ = 0;
      const std::vector<std::uint64_t>& c = captured_;
      if (anims_.count(frames_.back().path)) {
        // playback, status, link_status, variable, duration, first, last.
        put(out_, 0, 4);
        put(out_, c[1], 1);
        put(out_, c[3], 1);
        put(out_, c[2], 1);
        put(out_, 0, 1);
        put(out_, c[4], 4);
        put(out_, c[5], 2);
        put(out_, c[6], 2);
      } else {
        // Two areas of four, then flags, size, kind, height_mode, max_y,
        // min_y, look_height, lens_flare, mode, angle_x, angle_y.
        for (std::size_t i = 0; i < 8; ++i) put(out_, c[i], 2);
        const std::uint32_t b = static_cast<std::uint32_t>(c[8] & 0xFF) | static_cast<std::uint32_t>(c[9] & 3) << 8 |
                                static_cast<std::uint32_t>(c[10] & 7) << 10 | static_cast<std::uint32_t>(c[11] & 7) << 13 |
                                static_cast<std::uint32_t>(c[12] & 0xFF) << 16 | static_cast<std::uint32_t>(c[13] & 0xFF) << 24;
        const std::uint32_t w = static_cast<std::uint32_t>(c[14] & 0xFF) | static_cast<std::uint32_t>(c[15] & 15) << 8 |
                                static_cast<std::uint32_t>(c[16] & 15) << 12 | static_cast<std::uint32_t>(c[17] & 0xFF) << 16 |
                                static_cast<std::uint32_t>(c[18] & 0xFF) << 24;
        put(out_, b, 4);
        put(out_, w, 4);
      }
    }
    frames_.pop_back();
    element_done();
  }

 private:
  struct Frame {
    std::string path;
    bool list = false;
    std::size_t left = 0;
    bool element_of_list = false;
  };

  bool top_level() const { return frames_.size() == 1; }
  std::string child(std::string_view name) const {
    return frames_.back().list ? frames_.back().path : frames_.back().path + "." + std::string(name);
  }
  facts::Table& fact(const std::string& path) {
    for (facts::Table& t : tables_) {
      if (t.name == path) return t;
    }
    tables_.push_back(facts::Table{.name = path, .offset = std::nullopt});
    return tables_.back();
  }
  void place(const std::string& path) { fact(path).offset = out_.size(); }
  void length(const std::string& path, std::size_t n) {
    facts::Table& t = fact(path);
    if (!t.count) t.count = static_cast<std::uint32_t>(n);
  }
  void element_done() {
    if (!frames_.back().list) return;
    if (--frames_.back().left > 0) return;
    const bool nested = frames_.back().element_of_list;
    frames_.pop_back();
    if (nested) element_done();
  }

  std::vector<std::uint8_t>& out_;
  std::vector<facts::Table>& tables_;
  std::set<std::string> anims_, roads_;
  std::vector<Frame> frames_;
  int capturing_ = 0;
  std::vector<std::uint64_t> captured_;
};

// Appends `value` to `out` under `prefix`, adding the facts that place it.
template <engine::named::Record T>
void lay(std::vector<std::uint8_t>& out, std::vector<facts::Table>& tables, std::string prefix, T value,
         std::set<std::string> anims = {}, std::set<std::string> roads = {}) {
  Writer w(out, tables, std::move(prefix), std::move(anims), std::move(roads));
  value.visit(w);
}

}  // namespace convert::tables_maker
