#pragma once
// The World's sound state: the request state and the sequencer's voices, and
// beside it the song player.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/loads.hpp"
#include "game/src/records/streams.hpp"
#include "game/src/sound/notes/voices.hpp"
#include "game/src/sound/song/songs.hpp"

namespace engine::mixer { class Mixer; }

namespace game::sound {

// A sound number with its speaker and feel levels.
using FeelPairs = std::vector<std::pair<std::uint16_t, std::array<float, 2>>>;

// The engine services the sound side sends to: set by the game step for its
// length (the mixer is absent in runs without sound).
struct Links {
  engine::loads::Loads* loads = nullptr;
  engine::mixer::Mixer* mixer = nullptr;
  bool heard = true;  // false: the host sends the sound nowhere
};

// One record of the sound log: a sound effect played.
struct LogRecord {
  std::uint32_t number = 0;
  std::int32_t voice = -1;
  std::uint16_t left = 0, right = 0, hold = 0, start_pitch = 0;
  std::uint8_t menu_sound = 0;
  bool operator==(const LogRecord&) const = default;
};

// The request state: tasks, levels, effects and voice lines.
struct Requests {
  bool first_use_done = false;
  std::vector<std::uint8_t> queue;  // task kinds, head first
  std::uint8_t head_kind = 0;
  bool task_pending = false;
  std::optional<engine::loads::LoadId> load;
  std::uint8_t load_step = 0;
  std::uint64_t entry = 0;
  std::uint8_t slot = 0;
  std::uint16_t codes[4] = {0, 0, 0, 0};
  std::uint16_t current_song = 0;
  std::uint16_t pending_song = 0;
  std::uint8_t fade_mode = 0;
  std::int16_t music_target = 40, music_level = 40;
  bool hold = false;
  std::int16_t hold_level = 127;
  std::int16_t effect_base = 127;
  bool stereo = true;
  std::uint8_t reverb_depth_byte = 20;
  std::vector<std::pair<std::string, std::vector<notes::voices::BankSound>>> banks_cache;
  bool recording = false;
  std::vector<std::uint16_t> recorded;
  // effects
  std::vector<std::uint16_t> effect_numbers;  // by voice
  std::vector<std::uint16_t> start_pitches;   // by voice
  std::int32_t last_voice = -1;
  // The area's sound set, whose voices cutting every effect leaves alone: an
  // area change sets it, the arrival at the map clears it.
  std::uint16_t kept_sound = 0;
  // Written by the application's feel steps: for each felt sound, its
  // speaker and feel levels (1.0 for 100 %).
  FeelPairs feel_pairs;
  std::vector<std::pair<std::uint64_t, std::uint16_t>> recorded_effects;
  std::optional<std::vector<LogRecord>> log;
  // voice lines
  std::optional<records::streams::VoiceLines> lines;
  std::optional<engine::loads::LoadId> lines_load;
  std::uint16_t requested_line = 0, line_in_effect = 0, line_starting = 0, line_sought = 0;
  std::vector<std::pair<std::string, std::uint32_t>> streams;  // loaded: name, mixer stream id
  std::optional<engine::loads::LoadId> stream_load;
  std::string stream_load_name;
  std::optional<engine::mixer::VoiceId> stream_playing;
  std::int16_t line_level = 84, sent_line_level = 0;
  std::int32_t last_stream_level = -1;
  bool last_stream_mono = false;
  std::uint32_t voice_clock = 0, line_start = 0, elapsed = 0, line_length = 0;
  bool line_requested = false, restart_queued = false, stopping = false;
  std::uint8_t start_step = 0, stop_step = 0, seek_step = 0;
  std::uint32_t display_ticks = 0;  // the game loop's count since the previous frame
  // The last line asked that cannot play, until a wait has said it was not
  // waited for; 0 none.
  std::uint16_t unplayable = 0;
  // music layers
  std::array<std::int16_t, 9> layer_levels{};  // 0..4096; layer 8 ducks layer 0
  std::int32_t layer_state = 0;                // 0 running, 1 from the song, 2 settle, 3 song missing
  std::int32_t chosen_song = 0, chosen_ambience = 0;
  std::int8_t song_in_place = 0, ambience_in_place = 0;
  bool radio_noise = false;
  // The place entry's step counter that the song and the ambience starts
  // step; the map entry resets it before each of the two.
  std::int32_t place_step = 0;
};

// The World's sound state.
struct Sound {
  Requests requests;
  notes::voices::Voices voices;
  Links links;
  // The volumes the game loop sets from the options: voice lines, music, effects.
  std::uint8_t master = 127;
  std::uint8_t music = 127;
  std::uint8_t effects = 127;
  std::uint32_t music_handled = 0;  // layers updated this frame
  std::uint64_t room_state[2] = {0, 0};  // the radio's two words
  std::vector<std::uint16_t> started;  // feel sounds played in this step

  // A task under way: a line's start or stop, a seek, a song or bank change.
  bool tasks_pending() const {
    const Requests& r = requests;
    return r.task_pending || r.seek_step != 0 || r.line_requested || r.head_kind != 0;
  }
  // A voice line, a task or a song change under way. A line that cannot play
  // is never under way (see `voice::can_play`).
  bool busy_now() const { return requests.line_in_effect != 0 || tasks_pending(); }
};

// The song player beside the sound state.
struct SongPlayer {
  song::songs::Songs songs;
  std::uint8_t layer_volumes[9] = {};

  // Song state 0 plays.
  bool playing() const { return !songs.states.empty() && songs.states[0].state == 1; }
};

}  // namespace game::sound
