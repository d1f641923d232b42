#include "game/src/saves/record.hpp"

#include "engine/core/src/log.hpp"

namespace game::saves::record {


thread_local const Listener* ANSWERS = nullptr;
std::atomic<int> LISTINGS{0};


static bool named_flag(std::int32_t n) {
  if (n >= 0 && n < STORY_FLAGS) return true;
  engine::log::line("save", "story flag {} does not exist; left alone", n);
  return false;
}

bool Save::story_flag(const std::vector<std::uint8_t>& flags, std::int32_t n) {
  if (!named_flag(n)) return false;
  const auto i = static_cast<std::size_t>(n);
  if (i < flags.size() && (flags[i] & 1) != 0) return true;
  if (LISTINGS.load(std::memory_order_relaxed) != 0 && ANSWERS != nullptr) {
    return (*ANSWERS)(n);
  }
  return false;
}

void Save::set_story_flag(std::vector<std::uint8_t>& flags, std::int32_t n) {
  if (!named_flag(n)) return;
  const auto i = static_cast<std::size_t>(n);
  if (flags.size() <= i) flags.resize(i + 1, 0);
  flags[i] = 1;
}

void Save::clear_story_flag(std::vector<std::uint8_t>& flags, std::int32_t n) {
  if (!named_flag(n)) return;
  const auto i = static_cast<std::size_t>(n);
  if (i < flags.size()) flags[i] = 0;
}

void Save::add_play_time(std::uint32_t& time, std::uint8_t& laps, std::uint32_t step) {
  // Unsigned arithmetic: the sum wraps at 32 bits as on the console, kept on purpose.
  time += step;
  if (time >= LAP) {
    if (laps < LAST_LAP) {
      laps = static_cast<std::uint8_t>(laps + 1);
      time += 0x011E0000u;  // = time - LAP, modulo 2^32
    } else {
      time = LAP - 1;
    }
  }
  if (laps == LAST_LAP) {
    if (time > LAST_LAP_LIMIT) time = LAST_LAP_LIMIT;
    if (time == 0) time = 1;
  }
}

engine::Result<std::vector<std::uint8_t>> Save::to_bytes() const {
  Save copy = *this;  // the visit walks a mutable value
  return engine::named::encode(copy);
}

engine::Result<Save> Save::from_bytes(std::span<const std::uint8_t> bytes) {
  auto save = engine::named::decode<Save>(bytes);
  if (!save) return save;
  if (save->story_flags.size() > static_cast<std::size_t>(STORY_FLAGS)) {
    return engine::fail("a damaged save: its story_flags hold {} flags, more than the {} the game has",
                        save->story_flags.size(), STORY_FLAGS);
  }
  if (save->play_time_laps > LAST_LAP) {
    return engine::fail("a damaged save: its play_time_laps is {}, more than {}", save->play_time_laps, LAST_LAP);
  }
  return save;
}

}  // namespace game::saves::record
