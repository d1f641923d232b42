#pragma once
// The saves the World keeps beside the current one: the copy for
// continuing, and the automatic load's state.

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/src/saves/record.hpp"

namespace game::saves {

struct SaveList {
  static constexpr std::string_view type_name = "game::saves::SaveList";
  // The first entry is the copy for continuing (kept by the autosave and the
  // save screen); empty until one is kept.
  std::vector<record::Save> saves;
  std::uint8_t auto_loading = 0;  // the automatic load is running
  std::uint32_t countdown = 0;

  void visit(engine::named::Visitor& v);

  // The copy for continuing, or nothing.
  const record::Save* for_continuing() const { return saves.empty() ? nullptr : &saves.front(); }
  // Keeps a copy of `save` as the first entry.
  void keep(const record::Save& save) {
    if (saves.empty()) {
      saves.push_back(save);
    } else {
      saves.front() = save;
    }
  }
  friend bool operator==(const SaveList&, const SaveList&) = default;
};

}  // namespace game::saves
