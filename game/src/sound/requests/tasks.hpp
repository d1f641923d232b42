#pragma once
// The sound requests' task queue: every sound the game asks for by number,
// queued as tasks and run once a frame (banks and songs read, voice lines
// prepared), and the game's views of the converted bank and song records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/mixer.hpp"
#include "engine/core/src/named.hpp"

namespace game::world { struct World; }
namespace game::data { struct GameData; }
namespace game { struct StepIo; }

namespace game::sound::requests::tasks {

using engine::named::field;

// ---- the game's views of the converted bank and song records --------------

// A bank tone as the game reads it (the converter's tone less its priority).
// `kept_envelope` and `kept_sustain` copy the read segments right after the
// tone is read: the sequencer's envelope changes alter the tone's own
// segments and restore them from the copy.
struct ToneRecord {
  static constexpr std::string_view type_name = "game::sound::requests::tasks::ToneRecord";
  std::uint8_t mode = 0, volume = 0, pan = 0, centre = 0, fine = 0, lowest = 0, highest = 0, bend_down = 0,
               bend_up = 0;
  std::uint16_t sample = 0;  // counted from 1; 0 plays nothing
  engine::mixer::Envelope envelope;
  engine::mixer::SustainPair sustain;
  engine::mixer::Envelope kept_envelope;
  engine::mixer::SustainPair kept_sustain;

  void visit(engine::named::Visitor& v);
};

struct ProgramRecord {
  static constexpr std::string_view type_name = "game::sound::requests::tasks::ProgramRecord";
  std::uint8_t volume = 0, pan = 0;
  std::vector<ToneRecord> tones;

  void visit(engine::named::Visitor& v);
};

// One sample of a bank: i16 little-endian values (an odd last byte is no value).
struct SampleRecord {
  static constexpr std::string_view type_name = "game::sound::requests::tasks::SampleRecord";
  std::vector<std::uint8_t> pcm;
  std::uint32_t rate = 0;
  bool looped = false;
  std::uint32_t loop_start = 0;

  void visit(engine::named::Visitor& v);
  // The whole 16-bit values held.
  std::size_t values() const { return pcm.size() / 2; }
  friend bool operator==(const SampleRecord&, const SampleRecord&) = default;
};

// A bank record ("banks/...") as the game reads it.
struct BankFile {
  static constexpr std::string_view type_name = "game::sound::requests::tasks::BankFile";
  std::uint8_t volume = 0, pan = 0;
  std::vector<ProgramRecord> programs;  // by program number
  std::vector<SampleRecord> samples;    // sample n is element n - 1

  void visit(engine::named::Visitor& v);
};

struct TrackRecord {
  static constexpr std::string_view type_name = "game::sound::requests::tasks::TrackRecord";
  std::vector<std::uint8_t> events;  // as the disc song holds them

  void visit(engine::named::Visitor& v);
  friend bool operator==(const TrackRecord&, const TrackRecord&) = default;
};

// The segments a song installs when it sets an envelope setting to a value.
struct EnvelopeChangeRecord {
  static constexpr std::string_view type_name = "game::sound::requests::tasks::EnvelopeChangeRecord";
  std::uint8_t setting = 0;  // 4 to 11
  std::uint8_t value = 0;    // 7-bit
  std::vector<engine::mixer::EnvelopeSegment> segments;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const EnvelopeChangeRecord&, const EnvelopeChangeRecord&) = default;
};

// A song record ("songs/...") as the game reads it.
struct SongFile {
  static constexpr std::string_view type_name = "game::sound::requests::tasks::SongFile";
  std::uint32_t time_base = 0;
  std::vector<TrackRecord> tracks;  // at most 32
  std::vector<EnvelopeChangeRecord> envelope_changes;

  void visit(engine::named::Visitor& v);
  friend bool operator==(const SongFile&, const SongFile&) = default;
};

// ---- the task queue ----------------------------------------------------------

// Every sound the game wants, by its 16-bit number: control codes, songs,
// effects, key-offs, the reserved voice's release and voice lines. Sends
// through the World's sound links.
void request(world::World& world, std::uint16_t number);
// A request in 0..255.
void control(world::World& world, std::uint16_t code);
// Clears the task state (the loaded banks, songs, cache and line table stay).
void reset(world::World& world);
// Appends a task kind, moving an equal queued kind behind the head to the end.
void queue_task(world::World& world, std::uint8_t kind);
// The record name of an `audio` entry in folder "banks" or "songs", or none.
std::optional<std::string> record_name(const data::GameData& data, std::uint64_t entry, std::string_view folder);
// Runs the sound tasks once (once per frame).
void run_tasks(world::World& world);
// Task 6's step (preparing a voice line).
void voice_line_seek_step(world::World& world);

}  // namespace game::sound::requests::tasks
