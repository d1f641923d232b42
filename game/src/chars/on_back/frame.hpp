#pragma once
// The frame of a bone of the companion's made backs and the place of the
// parasite on her chest bone, from the back's seven numbers: plain f32 in
// the converted meshes' units (a bone translation of 256 is one unit).

#include <array>

namespace game::anim::bones { struct Bone; }

namespace game::chars::on_back::torn {

using Vec3 = std::array<float, 3>;

// A bone frame: a 3 x 3 matrix row by row, then the translation; a point p
// is placed as M·p + t.
struct Frame {
  std::array<float, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

  Vec3 place(const Vec3& p) const;
  Vec3 turn(const Vec3& n) const;
  // This frame after `local`: M·L, M·t_L + t.
  Frame then(const Frame& local) const;
  // A posed bone's world frame (matrix / 4096, translation / 256) or its local one.
  static Frame of_world(const anim::bones::Bone& b);
  static Frame of_local(const anim::bones::Bone& b);
};

// The seven numbers of the back, as the settings give them.
struct Numbers {
  float depth = 48, torn = 14, up = 4, across = 1, angle = 6, turn = 0, size = 34;
};

// Where the parasite sits on her chest bone.
Frame placement(const Numbers& n);

}  // namespace game::chars::on_back::torn
