#pragma once
// The paper maps (record "paper_maps/paper_maps"): each paper map's picture
// and marking files, the maps above and below it, where its chunks lie, and
// the marks drawn over it by story flag.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::records::paper_maps {

using engine::named::field;

inline constexpr std::string_view PAPER_MAPS = "paper_maps/paper_maps";

struct MarkingPicture {
  static constexpr std::string_view type_name = "game::records::paper_maps::MarkingPicture";
  std::uint8_t u = 0, v = 0, width = 0, height = 0;

  void visit(engine::named::Visitor& w);
  friend bool operator==(const MarkingPicture&, const MarkingPicture&) = default;
};

struct Mark {
  static constexpr std::string_view type_name = "game::records::paper_maps::Mark";
  std::int8_t x = 0, y = 0;
  std::array<std::uint8_t, 2> pictures{};

  void visit(engine::named::Visitor& v);
  friend bool operator==(const Mark&, const Mark&) = default;
};

struct MarkingSet {
  static constexpr std::string_view type_name = "game::records::paper_maps::MarkingSet";
  std::vector<MarkingPicture> pictures;
  std::vector<Mark> marks;
  std::int16_t first_flag = 0, last_flag = 0;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const MarkingSet&, const MarkingSet&) = default;
};

struct PaperMaps {
  static constexpr std::string_view type_name = "game::records::paper_maps::PaperMaps";
  std::vector<std::int8_t> files;
  std::vector<std::int8_t> marking_files;                     // -1 for none
  std::vector<std::array<std::uint8_t, 2>> floors;            // the maps above and below; 32 or more for none
  std::vector<std::array<std::int8_t, 2>> chunk_places;
  std::vector<MarkingSet> marking_sets;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const PaperMaps&, const PaperMaps&) = default;
};

}  // namespace game::records::paper_maps
