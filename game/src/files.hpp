#pragma once
// The game's file queue: every record and picture the game asks for gets a
// ticket, handed out in order, and is answered in that order once its load
// has finished. The game waits on the counts; the screens find their
// pictures by ticket.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"

namespace game::files {

// What a queued request does when it is answered.
enum class Kind : std::uint8_t {
  Picture,  // the picture goes into the 2D textures under its ticket
  Record,   // the load stays in the loader until the asker takes it
  LetGo,    // the load is let go; the drawing side knows the asset by name
};

struct Entry {
  std::uint32_t ticket = 0;
  engine::loads::LoadId load = 0;
  Kind kind = Kind::Record;
  std::string name;
  bool gone = false;  // the loader no longer knows the load: answered in its turn
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct AnsweredPicture {
  std::uint32_t ticket = 0;
  engine::draw2d::TexId texture = 0;
  friend bool operator==(const AnsweredPicture&, const AnsweredPicture&) = default;
};

struct NamedPicture {
  engine::draw2d::TexId texture = 0;
  std::string name;
  friend bool operator==(const NamedPicture&, const NamedPicture&) = default;
};

// A typed request kept by its asker: the load is in once its ticket is answered.
struct Asked {
  std::uint32_t ticket = 0;
  engine::loads::LoadId load = 0;
  friend bool operator==(const Asked&, const Asked&) = default;
};

struct Queue {
  std::uint32_t requested = 0;      // tickets handed out (the next ticket)
  std::uint32_t answered = 0;       // tickets answered; never more than requested
  std::uint32_t at_step_start = 0;  // `requested` when the step began
  std::uint8_t waiting = 0;         // set by the first load wait
  std::vector<AnsweredPicture> answered_pictures;  // newest last
  std::vector<NamedPicture> named_pictures;
  std::uint32_t tick = 0;  // goes up with every update
  std::uint8_t hold = 0;   // while set, nothing is answered (the play driver's)
  std::deque<Entry> entries;  // requests not yet answered, in ticket order

  // Asks the loader for the picture record `name` and queues it; answers its
  // ticket. Once answered, the picture is among the 2D textures and
  // (ticket, texture) among the answered pictures.
  std::uint32_t request_picture(engine::loads::Loads& loads, std::string_view name);

  // Lets go of every load still queued and forgets the requests: they count
  // as answered. The ticket counter goes on.
  void reset(engine::loads::Loads& loads);

  // Queues a load the caller has asked for under the next ticket; answers the ticket.
  std::uint32_t add(engine::loads::LoadId load, Kind kind, std::string_view name);

  // Requests still open.
  std::uint32_t open() const { return requested - answered; }
  bool empty() const { return requested == answered; }
  // True once ticket t has been answered (tickets wrap with the counters).
  bool is_answered(std::uint32_t t) const { return static_cast<std::uint32_t>(requested - t - 1) >= open(); }
  bool is_answered(const Asked& asked) const { return is_answered(asked.ticket); }
  // The texture answered for a picture ticket, searched from the newest.
  std::optional<engine::draw2d::TexId> picture(std::uint32_t ticket) const;
  // The record name a texture was answered for, searched from the newest.
  const std::string* picture_name(engine::draw2d::TexId texture) const;
  // Notes the count at the start of a step.
  void start_step() { at_step_start = requested; }
};

// Answers what has finished and then whether every ticket asked has been answered.
bool wait_until_empty(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures);

}  // namespace game::files
