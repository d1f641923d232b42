#pragma once
// Not built yet: the flare (effects subsystem). The least the game loop needs of it, under its
// real names; the owning work fills it in without changing callers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::effects::flare {

// Whether the flare's asked places are seen, answered by the renderer.
class Answers {
 public:
  virtual ~Answers() = default;
  struct Answer {
    std::uint32_t id = 0;
    std::uint8_t answer = 255;  // 255 none
  };
  // Never waits: an answer when one is in.
  virtual std::optional<Answer> now() = 0;
  // Waits for the renderer's answer; answer 2 means none.
  virtual Answer wait() = 0;
};

// One glow piece of the flare, in 2D canvas units.
struct Piece {
  std::optional<std::uint32_t> dim;  // only on the first two pieces of a dim flare
  std::int32_t corners[4][2] = {};  // (x, y), each a signed 16-bit value
  std::uint8_t texture[4][2] = {};  // (u, v)
  std::uint32_t page = 0;
  std::uint8_t mode = 1;  // 5 for the last piece
  std::uint8_t colour[3] = {0, 0, 0};
};

// Places the flare for the step and asks its question.
void place(world::World& world);

}  // namespace game::effects::flare
