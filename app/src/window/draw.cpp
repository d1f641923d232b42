/*
 * Compares the game's display values with what was last handed over, and passes on only the
 * differences. All memory between refreshes lies in records the caller owns (InForce, the looks
 * cache, BarsSeen, HdrRecord), so the same ones must come back each time. The looks, bars and
 * picture travel through InForce and its changed flag, while HDR goes out through two callbacks
 * and is remembered in its own record.
 */
#include "app/src/window/draw.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/src/log.hpp"

namespace quellmoor_vantorel::window {

void black_level_and_picture(InForce& held, const play::ForDrawing& values) {
  bool changed = !(held.black_level == values.black_level);
  changed = changed || !(held.picture == values.picture);
  held.black_level = values.black_level;
  held.picture = values.picture;
  // Only ever raised: assigning the result instead would wipe out a difference another step had
  // marked.
  if (changed) held.changed = true;
}

LooksTriple triple_of(const engine::picture::Picture& picture) {
  // With grounding off the way is replaced by 2, so changing the way meanwhile does not change the
  // triple.
  return {static_cast<std::uint8_t>(picture.lighting), static_cast<std::uint8_t>(picture.light_way),
          picture.grounding ? static_cast<std::uint8_t>(picture.ground_way) : std::uint8_t{2}};
}

void looks_of_play(InForce& held, std::optional<LooksTriple>& cache, engine::looks::Looks& table,
                   std::optional<engine::looks::Looks>& new_table, const engine::picture::Picture& picture) {
  if (new_table) {
    table = std::move(*new_table);
    new_table.reset();
    // Without this an unchanged triple would return early below and the new table would never
    // reach the renderer.
    cache.reset();
  }
  const LooksTriple triple = triple_of(picture);
  if (cache == triple) return;
  cache = triple;
  const auto way = static_cast<engine::looks::LightWay>(triple[1]);
  std::optional<engine::looks::GroundWay> grounding;
  if (triple[2] != 2) grounding = static_cast<engine::looks::GroundWay>(triple[2]);
  engine::looks::Looks look = table.in_game(triple[0] != 0, way, grounding);
  if (held.look != look) held.changed = true;
  held.look = std::move(look);
  const char* lighting = triple[0] == 0 ? "off" : triple[1] == 0 ? "today" : triple[1] == 1 ? "soft" : "lamp";
  const char* ground = triple[2] == 2 ? "off" : triple[2] == 1 ? "contact" : "original";
  engine::log::line("looks", "per-pixel lighting {}, grounding {}", lighting, ground);
}

Usable side_bars(InForce& held, BarsSeen& seen, const std::optional<platform::asks::Picture>& facts,
                 std::uint32_t width, std::uint32_t height) {
  const auto fits = [&](const std::optional<platform::asks::Picture>& f) {
    return f && f->width == width && f->height == height;
  };
  if (facts) {
    // Facts that repeat do not push the previous ones out. If facts for a new size come while the
    // old size is still drawn, the newest do not fit and the previous ones apply.
    if (seen.newest != facts) {
      seen.previous = std::exchange(seen.newest, facts);
    }
  } else {
    // With no facts given, the last ones stay in force as long as they match the window's size.
    if (!fits(seen.newest)) seen.newest.reset();
    seen.previous.reset();
  }
  // The facts may lag one resize behind: the previous ones bridge it.
  const std::optional<platform::asks::Picture>& applying = fits(seen.newest) ? seen.newest : seen.previous;
  const bool applies = fits(applying);
  BarsInForce bars{applies, {width, height}, applies ? applying->picture_width : 0};
  if (!(held.bars == bars)) held.changed = true;
  held.bars = bars;
  Usable usable{width, 0};
  // At least one column, so later sizes are never zero. A 1200x700 window with a picture width of
  // 900 gives 900x675; without facts it gives 1200x700, the height capped.
  if (applies && applying->picture_width < width) usable.width = std::max<std::uint32_t>(applying->picture_width, 1);
  usable.height = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{usable.width} * 3 / 4, height));
  return usable;
}

// ---- HDR ----

Headroom headroom() { return {}; }

float hdr_take(bool on, float now, std::uint16_t peak) {
  if (!on || now <= 1.0f) return 1.0f;
  const float p = peak;
  // Up to 1600 the headroom is blended with 1: now 3 at peak 800 gives (2400 + 800) / 1600 = 2.
  // Above 1600 it is scaled outright, and both forms give now itself at 1600.
  if (peak <= 1600) return (now * p + (1600.0f - p)) / 1600.0f;
  return now * p / 1600.0f;
}

std::pair<float, float> hdr_power(float most, std::uint16_t peak) {
  const float x = 1.0f + (most - 1.0f) * static_cast<float>(peak) / 1600.0f;
  // The logarithm to base 16 of the room: most 3 at peak 800 gives x = 2 and the power 0.25. It
  // reaches 1 at 16 and stays there for larger rooms.
  if (most > 1.0f && x < 16.0f) return {x, std::log(x) / std::log(16.0f)};
  return {x, 1.0f};
}

bool hdr_step(HdrRecord& record, engine::hdr::Looks& profiles, std::optional<engine::hdr::Looks>& new_profiles,
              const play::ForDrawing& values, Headroom room, const std::function<void(bool)>& extended_range,
              const std::function<void(std::optional<HdrHanded>)>& set_hdr) {
  if (new_profiles) {
    profiles = std::move(*new_profiles);
    new_profiles.reset();
    record.profiles_changed = true;
  }
  const std::uint16_t peak = values.hdr.peak;
  const std::uint8_t mode = values.hdr.mode;
  const bool on = mode != engine::hdr::OFF && values.black_level.on && room.potential > 1.0f;
  const float take = hdr_take(on, room.now, peak);
  // The power follows the larger of the two rooms, so it holds steady while the room now moves
  // below the potential; the take follows the room now.
  const auto [x, power] = hdr_power(std::max(room.now, room.potential), peak);
  const bool was_on = record.mode != 255;
  if (on && !was_on) {
    extended_range(true);
    engine::log::line("hdr", "on ({}, the screen's room above white up to {:.2f})",
                      mode == engine::hdr::LIT ? "lit" : "dark", room.potential);
    if (power != 1.0f) {
      engine::log::line("hdr", "the strengths are sized for a room of {:.3f}, under {}: every strength to the power {:.3f}",
                        x, 16, power);
    }
  } else if (!on && was_on) {
    extended_range(false);
    engine::log::line("hdr", "off");
  } else if (!on) {
    // Already off: only new profiles cause a hand-over, and that one carries no state.
    if (std::exchange(record.profiles_changed, false)) set_hdr(std::nullopt);
    return room.potential > 1.0f;
  }
  if (on) {
    // Measured from the room last logged, not from the last refresh, so a slow drift is still
    // logged once it adds up to 0.05.
    const bool moved = record.said && std::fabs(record.said->second - room.now) >= 0.05f;
    if (!record.said || record.said->first != peak || moved) {
      engine::log::line("hdr", "HDR PEAK {}: the screen gives {:.3f} now, up to {:.3f}: the picture takes {:.3f}", peak,
                        room.now, room.potential, take);
      record.said = std::pair{peak, room.now};
    }
  }
  const std::uint8_t handed_mode = on ? mode : std::uint8_t{255};
  // On the refresh that turns HDR off the recorded mode still differs from 255, so the empty state
  // is handed over once.
  if (record.take == take && record.mode == handed_mode && record.power == power && !record.profiles_changed) {
    return room.potential > 1.0f;
  }
  record.profiles_changed = false;
  if (on && (mode == engine::hdr::LIT || mode == engine::hdr::DARK)) {
    set_hdr(HdrHanded{mode == engine::hdr::LIT ? profiles.lit : profiles.dark, power, take});
  } else {
    set_hdr(std::nullopt);
  }
  record.take = take;
  record.mode = handed_mode;
  record.power = power;
  return room.potential > 1.0f;
}

}  // namespace quellmoor_vantorel::window
