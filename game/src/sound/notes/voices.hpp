#pragma once
// The sequencer's voice side: voices, channels (16 per song), the banks
// loaded into slots and each song's envelope changes. Voice commands leave
// here for the mixer, each at the event time of the tick under way.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/src/mixer.hpp"
#include "game/src/sound/requests/tasks.hpp"

namespace game::sound::notes::voices {

// What a tone plays: the mixer's sample and how it loops.
struct BankSound {
  std::uint8_t loop_kind = 0;  // 0 plays once, 1 loops
  std::uint64_t loop_start = 0;
  std::uint32_t sample = 0;  // the mixer's sample id
  bool operator==(const BankSound&) const = default;
};

using Tone = requests::tasks::ToneRecord;  // carries the kept envelope copy
using EnvelopeChange = requests::tasks::EnvelopeChangeRecord;

struct Program {
  std::uint8_t volume = 0, pan = 0;
  std::vector<Tone> tones;
};

struct Bank {
  std::vector<Program> programs;
  std::vector<BankSound> sounds;
  std::uint8_t volume = 0, pan = 0;
};

// Vibrato or tremolo as a channel sets it up and a voice runs it.
struct Wobble {
  std::uint16_t delay = 0, speed = 0, depth = 0, ramp = 0, increment = 0;
  // running state (voices only)
  std::uint16_t current_depth = 0, delay_counter = 0, ramp_done = 0;
  std::uint8_t phase = 0;
  std::int16_t offset = 0;
};

struct RandomPitch {
  std::uint8_t rate = 0, depth = 0, accumulator = 0, index = 0;
  std::int16_t offset = 0;
};

struct Channel {
  std::uint8_t program = 0;
  std::uint8_t bank_override = 127;  // 0..16 pick that bank slot
  std::uint8_t volume = 127, expression = 127, pan = 64, curve = 0;
  std::uint8_t bend = 64, bend_at_key_on = 0, last_key = 60, velocity = 0;
  std::uint8_t mono = 0, reverse = 0, reverb_mode = 0;
  std::uint8_t nrpn_msb = 0, nrpn_lsb = 0, data = 0;
  bool sustain = false;
  std::uint8_t key_pan = 0;
  std::uint8_t porta_time = 0;
  std::int16_t porta_offset = 0, porta_step = 0, porta_distance = 0;
  bool porta_up = false;
  std::uint8_t mod_wheel = 0, mod_mode = 0, mod_period = 0;
  std::int16_t mod_rate = 0, mod_limit = 0, mod_current = 0;
  bool mod_falling = false;
  Wobble vibrato, tremolo;
  RandomPitch random;
};

struct Voice {
  std::optional<engine::mixer::VoiceId> id;
  bool song_voice = false;
  std::uint8_t channel = 0;
  std::uint64_t song = 0;
  std::optional<engine::mixer::Envelope> envelope;
  std::uint16_t tone = 0;
  std::uint8_t program = 0, bank = 0;
  std::uint16_t key = 0, base_key = 0;
  std::uint8_t program_volume = 0, program_pan = 0, tone_volume = 0, tone_pan = 0;
  std::uint8_t velocity = 0;  // bit 7: released while sustained
  std::uint16_t level_left = 0, level_right = 0, pan = 0;
  std::uint8_t centre = 0, fine = 0, bend_up = 0, bend_down = 0;
  std::uint16_t sounding = 0;
  std::uint8_t busy = 0;
  bool sustained = false;
  std::uint16_t last_bend = 0;
  std::uint16_t last_pitch = 0;
  Wobble vibrato, tremolo;
  RandomPitch random;
  std::int16_t last_tremolo = 0;
};

enum class Kind : std::uint8_t { KeyOn = 0, Pitch = 1, Levels = 2, Reverb = 3, Release = 4, Stop = 5 };

// One voice command, as the log keeps it.
struct Command {
  Kind kind = Kind::KeyOn;
  std::uint32_t voice = 0;
  std::uint16_t pitch = 0;  // 4096 = the sample's own rate
  std::int32_t left = 0, right = 0;  // 16384 = full
  bool reverb = false;
  engine::mixer::When when = 0;
  bool operator==(const Command&) const = default;
};

struct Voices {
  std::vector<Channel> channels;  // song index x 16 + MIDI channel
  std::vector<Voice> voices;
  std::vector<std::optional<Bank>> banks;
  std::vector<std::vector<EnvelopeChange>> envelope_changes;  // by song slot
  Channel default_channel;
  // the sequencer clock
  std::uint64_t accumulator = 0;
  std::int32_t tick_counter = 0;
  std::uint32_t event_time = 0;
  std::uint32_t reverb_kind = 1;
  std::array<std::int32_t, 2> reverb_depth{5120, 5120};
  std::uint32_t spare = 0;
  bool mono = false;
  bool menu_sound = false;
  bool feel = false;  // the next key-on carries the feel pair
  std::array<float, 2> feel_pair{};
  std::optional<std::vector<Command>> log;

  // The owner's channel record (created on demand), or the default channel for a direct owner.
  Channel& channel(bool song_voice, std::uint64_t song, std::uint8_t channel);
  // The record when it exists, else null (direct owners get the default channel).
  const Channel* find_channel(bool song_voice, std::uint64_t song, std::uint8_t channel) const;
  // Puts a bank in a slot, growing the slot list.
  void open_bank(std::size_t slot, Bank bank);
  // The bank in a slot, or null.
  Bank* bank(std::int64_t slot);
};

// Sends a voice command (logging it when a log is kept). Key-ons need an
// envelope and a sound; commands 1 to 4 need a playing id.
void send(Voices& voices, engine::mixer::Mixer* mixer, const Command& command,
          const engine::mixer::Envelope* envelope = nullptr, const BankSound* sound = nullptr);

}  // namespace game::sound::notes::voices
