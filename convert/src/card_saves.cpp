/*
 * Matches memory-card save names against a layout and hands the bytes of matching saves to the
 * readers that layout carries. Each entry point tests the optional part it needs before using it,
 * so an absent part becomes a facts::missing message. take_file reports through the collector it
 * is given, while extras_of and read_kept return an error.
 */
#include "convert/src/card_saves.hpp"

#include "convert/src/facts.hpp"

namespace convert::card_saves {

// Built on the first call and kept until the program ends, so the reference can serve as a default
// argument.
const Layout& supported() {
  static const Layout layout{};
  return layout;
}

// A full 20-byte field needs no zero. Bytes after the first zero are not looked at.
std::optional<std::string> name_in(std::span<const std::uint8_t> field) {
  std::string name;
  for (std::size_t i = 0; i < field.size() && i < 20; ++i) {
    const std::uint8_t c = field[i];
    if (c == 0) break;
    if (c < 0x20 || c > 0x7e) return std::nullopt;
    name += static_cast<char>(c);
  }
  if (name.empty()) return std::nullopt;
  return name;
}

bool take_file(std::string_view name, std::span<const std::uint8_t> data, Collector& into, const Layout& layout) {
  if (!layout.prefix) {
    into.problems.push_back(facts::missing("the game's save-name prefix"));
    return true;
  }
  const std::string& prefix = *layout.prefix;
  // The size test comes first and keeps both digit reads inside the name.
  const bool ours = name.size() == prefix.size() + 2 && name.starts_with(prefix) &&
                    name[prefix.size()] >= '0' && name[prefix.size()] <= '9' && name[prefix.size() + 1] >= '0' &&
                    name[prefix.size() + 1] <= '9';
  if (!ours) return false;
  if (!layout.blocks) {
    into.problems.push_back(fmt::format("{}: {}", name, facts::missing("the console's save block layout")));
    return true;
  }
  layout.blocks(data, into);
  return true;
}

engine::Result<std::uint8_t> extras_of(const OptionsBlock& options, const Layout& layout) {
  if (!layout.extras_at) return engine::fail("{}", facts::missing("the options block's layout"));
  // The offset comes from the layout; 47 is the last one accepted.
  if (*layout.extras_at >= options.size()) return engine::fail("the options' extras past the options record");
  return options[*layout.extras_at];
}

}  // namespace convert::card_saves

namespace convert::v1_saves {

engine::Result<std::pair<std::int32_t, game::saves::record::Save>> read_kept(std::span<const std::uint8_t> kept,
                                                                              std::span<const std::uint8_t> block,
                                                                              const card_saves::Layout& layout) {
  if (!layout.v1_block) return engine::fail("{}", facts::missing("the console's save block layout"));
  return layout.v1_block(kept, block);
}

}  // namespace convert::v1_saves
