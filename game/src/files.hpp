#pragma once
// Not built yet here: the game's file request queue belongs to the game
// records work. This is the least the game loop needs of it to ask for
// pictures and sit out loads, under its real names, until that lands.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/src/draw2d.hpp"
#include "engine/core/src/loads.hpp"

namespace game::files {

enum class Mode : std::uint8_t { AtOnce, GameReads };

struct Queue {
  struct Request {
    std::uint32_t ticket = 0;
    engine::loads::LoadId id = 0;
    std::string name;
  };

  std::uint32_t requests = 0;  // tickets handed out
  std::uint32_t answered = 0;
  std::uint32_t start_count = 0;  // `requests` at the start of the step
  std::uint8_t waiting = 0;  // set by the first load wait
  std::vector<std::pair<std::uint32_t, engine::draw2d::TexId>> pictures;  // answered (ticket, texture)
  std::vector<std::pair<engine::draw2d::TexId, std::string>> named;  // (texture, record name)
  std::uint32_t tick = 0;
  std::uint8_t hold = 0;
  std::deque<Request> pending;

  // Asks for a picture record; answers its ticket.
  std::uint32_t request_picture(engine::loads::Loads& loads, std::string_view name);
  // Lets go of every pending load and clears the queue; tickets go on.
  void reset(engine::loads::Loads& loads);
  // The texture answered for a ticket, searched from the newest.
  std::optional<engine::draw2d::TexId> picture_of(std::uint32_t ticket) const;
};

// Takes finished loads in request order (none while the hold flag is set).
void update_from(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures, Mode mode,
                 bool in_event_call = false);
// True once every ticket asked has been answered; advances the queue itself.
bool wait_until_empty(Queue& queue, engine::loads::Loads& loads, engine::draw2d::Textures& textures);

}  // namespace game::files
