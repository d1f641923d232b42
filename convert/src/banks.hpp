#pragma once
// The disc's instrument banks (VAB files, magic "pBAV") as bank records under
// "banks": programs of tones with their envelopes, and samples decoded from
// the sound chip's 4-bit ADPCM into 16-bit PCM with their loop points.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/mixer.hpp"
#include "engine/core/src/named.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/sound/requests/tasks.hpp"

namespace convert::banks {

using engine::named::field;

struct Tone {
  static constexpr std::string_view type_name = "convert::banks::Tone";
  std::uint8_t priority = 0, mode = 0, volume = 0, pan = 0, centre = 0, fine = 0, lowest = 0, highest = 0,
               bend_down = 0, bend_up = 0;
  std::uint16_t sample = 0;  // counted from 1; 0 plays nothing
  engine::mixer::Envelope envelope;
  engine::mixer::SustainPair sustain;

  void visit(engine::named::Visitor& v) {
    field(v, "priority", priority);
    field(v, "mode", mode);
    field(v, "volume", volume);
    field(v, "pan", pan);
    field(v, "centre", centre);
    field(v, "fine", fine);
    field(v, "lowest", lowest);
    field(v, "highest", highest);
    field(v, "bend_down", bend_down);
    field(v, "bend_up", bend_up);
    field(v, "sample", sample);
    field(v, "envelope", envelope);
    field(v, "sustain", sustain);
  }
  friend bool operator==(const Tone&, const Tone&) = default;
};

struct Program {
  static constexpr std::string_view type_name = "convert::banks::Program";
  std::uint8_t volume = 0, priority = 0, mode = 0, pan = 0;
  std::int16_t attribute = 0;
  std::vector<Tone> tones;

  void visit(engine::named::Visitor& v) {
    field(v, "volume", volume);
    field(v, "priority", priority);
    field(v, "mode", mode);
    field(v, "pan", pan);
    field(v, "attribute", attribute);
    field(v, "tones", tones);
  }
  friend bool operator==(const Program&, const Program&) = default;
};

// A sample: the game reads it as written.
using Sample = game::sound::requests::tasks::SampleRecord;

struct Bank {
  static constexpr std::string_view type_name = "convert::banks::Bank";
  std::uint8_t volume = 0, pan = 0;
  std::vector<Program> programs;  // by program number
  std::vector<Sample> samples;

  void visit(engine::named::Visitor& v) {
    field(v, "volume", volume);
    field(v, "pan", pan);
    field(v, "programs", programs);
    field(v, "samples", samples);
  }
  friend bool operator==(const Bank&, const Bank&) = default;
};

// Decodes one sample's ADPCM blocks (whole 16-byte blocks of `data`) up to
// the first block with the end flag.
Sample decode_sample(std::span<const std::uint8_t> data);

// Reads a whole bank file; messages without the disc name.
engine::Result<Bank> read(std::span<const std::uint8_t> file);

// The record name of a bank: the disc name cut at its first "." with every
// "/" made "-" ("SND/ABC.VAB" gives "SND-ABC").
std::string record_name(std::string_view disc_name);

// Step 7: every ".VAB" file of the disc as "banks/<record name>", in file
// table order; stops at the first failing bank.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

}  // namespace convert::banks
