#pragma once
// Converted sound streams (folder "streams") and the voice-line table
// (record "streams/voice_lines").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/named.hpp"

namespace game::records::streams {

using engine::named::field;

inline constexpr std::string_view VOICE_LINES = "streams/voice_lines";

struct StreamRecord {
  static constexpr std::string_view type_name = "game::records::streams::StreamRecord";
  std::uint32_t rate = 0;  // samples a second
  bool stereo = false;
  std::vector<std::uint8_t> pcm;  // i16 little-endian, left and right interleaved when stereo

  void visit(engine::named::Visitor& v);
  friend bool operator==(const StreamRecord&, const StreamRecord&) = default;

  // Sample frames held: whole frames only.
  std::size_t frames() const { return pcm.size() / (stereo ? 4 : 2); }
};

struct VoiceLine {
  static constexpr std::string_view type_name = "game::records::streams::VoiceLine";
  std::string stream;        // a stream record's name, empty for no sound
  std::uint32_t from = 0;    // the first sample frame in that stream
  std::uint32_t length = 0;  // display ticks

  void visit(engine::named::Visitor& v);
  friend bool operator==(const VoiceLine&, const VoiceLine&) = default;
};

struct VoiceLines {
  static constexpr std::string_view type_name = "game::records::streams::VoiceLines";
  std::vector<VoiceLine> lines;  // by line number

  void visit(engine::named::Visitor& v);
  friend bool operator==(const VoiceLines&, const VoiceLines&) = default;
};

}  // namespace game::records::streams
