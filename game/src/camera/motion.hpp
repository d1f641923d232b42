#pragma once
// The second half of a camera step: the goal's target and bounded step, the
// eye's damped spring toward the goal, the look point, the settled angles,
// the angle springs, the view handed on, the cut and the steady answer.

#include <cstdint>
#include <vector>

#include "game/src/camera.hpp"

namespace game::data { struct GameData; }

namespace game::camera::motion {

// What the first half decided for this step.
struct Decided {
  std::int32_t mode = FOLLOW;
  std::int32_t view_weight = 0;  // t, 0..4096: how far the look turns to the point ahead
  std::int32_t self_weight = 0;  // w, 0..4096: how far the view takes the player's own
  Move move;  // the move tuning in force
  bool view_active = false;
};

// Runs steps from the target on; answers the steady result.
bool run(Camera& camera, const data::GameData& data, const Subject& subject, const std::vector<Sighted>& sighted,
         const Inputs& in, const Decided& decided);

// The settled pitch for a look pitch u: the settle table blended by |u|
// (its last entry beyond 1023), held to 0..1024, with u's sign.
std::int32_t settle_pitch(const std::array<std::int32_t, 5>& table, std::int32_t u);

// The settled yaw after a step of dt: toward the goal yaw by at most
// dt · 21840 >> 16, and only while the look's pitch u lies within 852 of
// level and the subject moves (speed not 0); otherwise it stays.
std::int32_t settle_yaw(std::int32_t settled, std::int32_t goal, std::int32_t u, std::int32_t speed, std::int32_t dt);

// Whether a step of dt left the view steady: the eye moved at most 51 grid
// units (scaled by the step past 68) and the view turned little.
bool steady_after(maths::Sines sines, std::int32_t dt, std::int32_t moved, const std::array<std::int16_t, 3>& before,
                  const std::array<std::int16_t, 3>& after);

// The length of (a, b, c) through `maths::isqrt`, each shifted right by 0,
// 4, 8 or 12 bits first when the largest reaches 0x4000, 0x40000 or
// 0x400000, and the root shifted back.
std::int32_t length3(std::int32_t a, std::int32_t b, std::int32_t c);

// a·b >> 12 in 64 bits, kept to 32.
inline std::int32_t mul12(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 12); }

// m·v >> 12, the sums in 64 bits.
Point rotate_point(const maths::Matrix& m, const Point& v);

// The product of two Q12 matrices, each element >> 12 and held to 16 bits.
maths::Matrix product(const maths::Matrix& a, const maths::Matrix& b);

// The YXZ rotation of (x, y, z).
maths::Matrix yxz(maths::Sines sines, std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace game::camera::motion
