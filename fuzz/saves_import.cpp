// Feeds arbitrary bytes, under one of the names the import tells kinds by,
// to the saves import's file reader: it must note reasons or find saves,
// never crash or read outside the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/src/saves_import.hpp"
#include "fuzz/memory_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::string_view NAMES[] = {"settings.qmsettings", "old.qmsave", "save-12.save", "card.mcr", "QMTEST-00"};
  const std::string_view name = NAMES[data[0] % std::size(NAMES)];
  MemoryFile file("save", data + 1, size - 1);
  if (file.path.empty()) return 0;
  // A layout that reads every card save as the game's, so the card paths run too.
  quellmoor_vantorel::saves_import::Layout layout;
  layout.prefix = "QMTEST-";
  layout.blocks = [](std::span<const std::uint8_t> blocks, convert::card_saves::Collector& into) {
    if (blocks.size() > 64) into.saves.push_back({static_cast<std::int32_t>(blocks[8]), {}});
  };
  layout.extras_at = 0;
  quellmoor_vantorel::saves_import::Sources sources;
  sources.layout = &layout;
  quellmoor_vantorel::saves_import::Report report;
  sources.file(file.path, name, size - 1, true, report);
  return 0;
}
