#pragma once
// Test support: a place of the road entered from a save at its start, and
// what its run is read by: the log lines that tell of a refusal, and the
// pitch a stretch of sound holds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "testing/src/road/saves.hpp"

namespace testing::road {

// Whether a log line tells of a refusal: a record asked for and not there,
// a number past the table it indexes, a picture or movie missing.
bool refusal(std::string_view line);

// The save a place is entered from: at its map number, the player at the
// place's entry point facing along z.
saves::Save start_of(std::size_t map);

// The strength of a pitch in interleaved stereo samples at `rate` a second
// (a single-frequency transform of the channels' sum over each quarter
// second, averaged).
double strength(std::span<const float> stereo, double rate, double hertz);

}  // namespace testing::road
