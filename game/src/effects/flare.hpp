#pragma once
// The flare: the flashlight seen from in front glows on the screen while
// its place is really seen. `place` projects it each main pass and asks the
// renderer whether that place is seen; the answers come back through
// `Answers`, installed by the application.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::draw2d { struct Canvas; }
namespace engine::scene { struct Frame; }
namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::effects::flare {

// Whether the flare's asked places are seen, answered by the renderer after
// it drew the frame that carried the question. Each answer is (stamp, answer):
// the stamp is the frame counter of the frame that carried the answered
// question; answer 1 seen, 0 not seen, 2 no answer held, 255 not ready.
class Answers {
 public:
  virtual ~Answers() = default;
  struct Answer {
    std::uint64_t stamp = 0;
    std::uint8_t answer = 2;
  };
  // Never waits: the newest finished answer, or 255 while a question handed
  // to the renderer is still being answered.
  virtual Answer now() = 0;
  // Waits until every question handed so far is answered, then answers as
  // `now`; never 255. It must not wait for ever: an implementor whose own
  // limit runs out answers 2.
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

// Places the flare for the main pass: its screen place, roll, facing and
// target brightness, the question to ask, and whether the flashlight is over
// water (the shine and the running water's wave counter).
void place(world::World& world);

// Hands the glow pieces that the finish pass built in this very step (and
// only when there are some) to the 2D layer: each a picture of its texture
// page on its four corners, its texture places, its colour as the tint and
// its mode as the blend.
void hand_over_pieces(const world::World& world, engine::draw2d::Canvas& canvas);

// Hands the renderer the question the finish pass made pending, when it was
// asked in this very step: the scene point on the view ray through the
// flare's screen place, two units of 16 beyond the flashlight's depth.
void hand_over_question(const world::World& world, engine::scene::Frame& frame);

// Whether an answer counts as seen for the question (asked, stamp).
inline bool counts_as_seen(const Answers::Answer& answer, std::uint32_t asked, std::uint32_t stamp) {
  return answer.answer != 2 && answer.answer != 255 && (answer.answer & 1) && asked == 1 && answer.stamp == stamp;
}

}  // namespace game::effects::flare
