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

// Places the flare for the step and asks its question.
void place(world::World& world);

}  // namespace game::effects::flare
