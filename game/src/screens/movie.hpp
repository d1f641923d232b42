#pragma once
// The movie screen: one converted movie played full screen, its pictures on
// black each from its tick, its sound handed to the mixer once as a stream.
// A "stream" thread reads, unpacks and expands the pictures ahead of need and
// hands them over in order through a bounded channel.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/channel.hpp"
#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"
#include "game/src/input.hpp"
#include "game/src/records/movies.hpp"

namespace engine::mixer { class Mixer; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::screens::movie {

// One picture message: its index and its RGBA texels (none when unreadable).
using Message = std::pair<std::uint32_t, std::optional<std::vector<std::uint8_t>>>;

// The channel's room: how far ahead the stream thread may decode.
inline constexpr std::size_t AHEAD = 16;

// Phases of a movie under way.
inline constexpr std::uint32_t HOLDING = 0;
inline constexpr std::uint32_t ENDING = 1;
inline constexpr std::uint32_t RUNNING = 2;

// Levels of the movie's sound, two-channel and one-channel.
inline constexpr float STEREO_LEVEL = 0.6201171875f;
inline constexpr float MONO_LEVEL = 0.771484375f;

// The movie state.
struct Movie {
  std::optional<engine::loads::LoadId> record_request;
  std::shared_ptr<records::movies::MovieRecord> record;
  std::string name;
  std::shared_ptr<engine::channel::Receiver<Message>> pictures;
  std::uint64_t next_picture = 0;  // the index the next message should carry
  bool stream_ended = false;
  std::optional<std::uint64_t> chosen;  // the latest frame whose tick has come
  std::optional<std::uint64_t> wanted;  // the frame whose picture should show
  std::optional<std::uint64_t> shown;   // the frame whose picture was last fetched
  std::optional<engine::draw2d::TexId> texture;
  std::optional<std::uint64_t> sound;  // the mixer's playing number
  std::vector<std::pair<std::string, std::uint32_t>> sound_streams;  // kept from movie to movie
  std::uint32_t phase = RUNNING;
  std::uint32_t end_tick = 0;
  std::uint64_t start = 0;  // the tick sum when the clock started
  std::uint32_t elapsed = 0;
  std::uint32_t last_number = 0;  // the frame number of the latest frame reached
  std::uint32_t previous_buttons = 0;
  bool playing = false;
  bool finished = false;
  bool waiting = false;
  bool clock_running = false;
  std::uint8_t start_step = 0;
  bool over_play = false;  // a scripted movie plays over the game
  std::uint8_t flags = 0;  // bit 0: the movie starts no vibration
};

// Asks for a movie each step while in a movie state: true once, on the call
// after the movie has ended; the first call starts it.
bool play_movie(world::World& world, StepIo& io, std::string_view name);
// Starts a movie: the canvas, the record request, the stream thread, the state.
void begin(world::World& world, StepIo& io, std::string_view name);
// One step of the playing movie; true when it ended in this step.
bool own_frame(world::World& world, StepIo& io, std::span<const input::PadReading> pads);
// Ends the movie: its sound stopped, its texture removed, its record and
// channel dropped; the state idle with finished set.
void finish(Movie& movie, engine::draw2d::Textures& textures, engine::mixer::Mixer* mixer);

// The stream thread's conversion: a picture record to RGBA texels, or none
// (reported) when its bytes do not unpack.
std::optional<std::vector<std::uint8_t>> texels_of(std::string_view movie, records::movies::MoviePicture&& picture);

}  // namespace game::screens::movie
