// Kept apart from the task runner: a caller may stand in for the layers on
// their own.
#include "game/src/sound/requests/music.hpp"

#include <algorithm>

#include "game/src/sound/notes/controls.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/states.hpp"
#include "game/src/world.hpp"

namespace game::sound::requests::music {

namespace {

// Both 0 and 0xFFFF stand for no song playing.
bool valid(std::uint16_t c) { return c != 0 && c != 0xFFFF; }

const data::SongLayers* layers_of(const world::World& w, std::uint16_t c) {
  const auto& table = w.data->sounds.song_layers;
  return (c & 0xFFu) < table.size() ? &table[c & 0xFF] : nullptr;
}

// up and down are step sizes, not signed changes. The step stops at the target: 4000 going up by
// 200 toward 4096 ends at 4096.
std::int16_t toward(std::int32_t level, std::int32_t target, std::int32_t up, std::int32_t down) {
  if (level < target) return static_cast<std::int16_t>(std::min(level + up, target));
  if (level > target) return static_cast<std::int16_t>(std::max(level - down, target));
  return static_cast<std::int16_t>(level);
}

}  // namespace

// The first channel speaks for the whole layer, since update_layers gives a layer's channels one
// volume. Answers 0 when the song has no such layer, but 127 when the layer exists and its channel
// isn't found.
std::uint8_t layer_volume(world::World& w, std::uint8_t layer) {
  const std::uint16_t c = w.sound.requests.current_song;
  const auto* layers = c > 808 ? nullptr : layers_of(w, c);
  if (!layers) return 0;
  for (std::size_t j = 0; j < 15 && j < layers->channels.size(); ++j) {
    if (layers->channels[j] != layer) continue;
    const auto* ch = w.sound.voices.find_channel(true, 0, static_cast<std::uint8_t>(j));
    return ch ? ch->volume : 127;
  }
  return 0;
}

// Levels run from 0 to 4096, with slot 8 holding the ducking of layer 0. Each call moves the
// levels, turns them into volumes, and then takes at most one step of layer_state: 3 asks for the
// layer set-up, 2 waits a call, 1 reads the levels back from the channels, and 0 drives the song.
void update_layers(world::World& w, std::uint32_t f, std::uint32_t step,
                   std::optional<std::array<std::uint8_t, 8>> explicit_volumes) {
  Requests& r = w.sound.requests;
  // A copy: the radio and a song change add their ducking for this call only.
  flag_words::FrameFlags m = w.frame_flags;
  auto& levels = r.layer_levels;
  std::int64_t a = static_cast<std::int32_t>(step);
  if (w.corve.health < 1 || w.play_state == PlayState::GameOver) {
    // On death or game over all layers fall slowly: a delta of 40 takes off 40 * 819 >> 12 = 7.
    f = (f & 0x100) | 1;
    a = 819;
  }
  if (r.radio_noise && (f & 0x100) == 0) m.set(flag_words::frame::DUCK_QUARTER);
  if (m.has(flag_words::frame::SONG_CHANGING)) {
    m.set(flag_words::frame::DUCK_WHOLLY);
    f = 0x201;
  }
  // Without bit 0 in the request, layer 0 is always on: 0x06 becomes 0x07. With it, no layer bit
  // survives and only bits 8 and 9 are kept.
  const std::uint32_t h = (f & 1) ? (f & 0x300) : (f | 1);
  const std::int64_t g = w.clock.delta_time;
  // Layers rise twice as fast as they fall.
  const auto up = static_cast<std::int32_t>(g * a >> 11), down = static_cast<std::int32_t>(g * a >> 12);
  for (int i = 0; i < 8; ++i) levels[i] = toward(levels[i], (h >> i) & 1 ? 4096 : 0, up, down);
  using namespace flag_words::frame;
  // The strongest ducking asked for wins; 3072 leaves a quarter of layer 0.
  const std::int32_t duck = m.has(DUCK_WHOLLY) ? 4096 : m.has(DUCK_QUARTER) ? 3072 : m.has(DUCK_HALF) ? 2048 : 0;
  const auto speed8 = static_cast<std::int32_t>(g >> 2);
  levels[8] = toward(levels[8], duck, speed8, speed8);

  std::array<std::int32_t, 8> vol{};
  // A full layer 0 ducked by half gives 2048 * 127 >> 12 = 63. The other layers aren't ducked.
  vol[0] = std::min<std::int32_t>((((levels[0] * (4096 - levels[8])) >> 12) * 127) >> 12, 127);
  for (int i = 1; i < 8; ++i) vol[i] = std::min<std::int32_t>(levels[i] * 127 >> 12, 127);
  const auto& limits = w.data->sounds.song_layer_limits;
  for (std::size_t i = 0; i < 8; ++i) {
    // Explicit volumes replace the table's limits; a factor of 128 changes nothing and 64 halves
    // the volume.
    const std::int32_t factor = explicit_volumes ? (*explicit_volumes)[i] : (i < limits.size() ? limits[i] : 128);
    vol[i] = std::min<std::int32_t>(vol[i] * factor >> 7, 127);
    w.song_player.layer_volumes[i] = static_cast<std::uint8_t>(vol[i]);
  }

  const std::uint16_t c = r.current_song;
  const bool silent = std::all_of(levels.begin(), levels.begin() + 8, [](std::int16_t l) { return l == 0; });
  bool go_on = true;
  if (silent) {
    if (h & 0x200) {
      // State 3 doubles as the mark that the stop was requested, so repeated silent calls don't
      // request it again.
      if (r.layer_state != 3) {
        r.layer_state = 3;
        tasks::request(w, 18);
      }
      go_on = false;
    } else {
      // While all layers are silent, only state 0 runs; the set-up states wait until a level has
      // risen.
      go_on = r.layer_state == 0;
    }
  }
  if (go_on) {
    switch (r.layer_state) {
      case 0:
        if (!valid(c)) {
          levels.fill(0);
          r.layer_state = 3;
          break;
        }
        // Layer 0 is steered through music_target rather than channel volumes; 127 maps to 40.
        r.music_target = static_cast<std::int16_t>(vol[0] * 330280 >> 20);
        if (const auto* layers = c <= 808 ? layers_of(w, c) : nullptr) {
          for (std::size_t j = 0; j < 15 && j < layers->channels.size(); ++j) {
            const std::uint8_t layer = layers->channels[j];
            if (layer >= 1 && layer <= 7)
              notes::controls::control_on(w, w.sound.links.mixer, 0, static_cast<std::uint8_t>(j), 7,
                                          static_cast<std::uint8_t>(vol[layer]));
          }
        }
        break;
      case 1:
        levels.fill(0);
        if (valid(c))
          for (std::uint8_t i = 1; i < 8; ++i) levels[i] = static_cast<std::int16_t>(layer_volume(w, i) * 32);
        r.layer_state = 0;
        break;
      case 2:
        levels.fill(0);
        r.layer_state = 1;
        break;
      default: {
        levels.fill(0);
        if (valid(c)) {
          r.layer_state = 0;
          break;
        }
        const std::int32_t s = r.song_in_place;
        if (static_cast<std::uint32_t>(s) >= 2) {
          const auto& setups = w.data->sounds.song_layer_setups;
          tasks::request(w, s >= 0 && static_cast<std::size_t>(s) < setups.size() ? setups[s] : 0);
        }
        r.layer_state = 2;
        break;
      }
    }
  }
  // Set on every call, even when nothing was sent, because update_under_menu uses it to tell
  // whether a routine got here.
  w.sound.music_handled = 1;
}

void update_layers(world::World& w, std::uint32_t flags, std::uint32_t step) {
  update_layers(w, flags, step, std::nullopt);
}

}  // namespace game::sound::requests::music
