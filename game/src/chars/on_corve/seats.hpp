#pragma once
// Seats: copies of the player's body-part meshes whose cloth bulges over an
// item riding in his back pocket, drawn in place of those parts while the
// item shows.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/chars/on_corve.hpp"

namespace engine::loads { class Loads; }

namespace game::chars::on_corve {

// A body-part mesh of the player's model on the placement's bone.
struct BodyPart {
  std::size_t number = 0;
  std::shared_ptr<const engine::assets::Mesh> mesh;
};

// One seat per body part with triangles behind the bone on the item's side,
// handed to the loader; answers (part number, seat mesh name) in part order.
std::vector<std::pair<std::size_t, engine::scene::MeshName>> seat(engine::loads::Loads& loads, const Worn& worn,
                                                                   const Fit& fit, const std::vector<BodyPart>& parts,
                                                                   const std::vector<Rest>& rest,
                                                                   const std::string& tag, float pocket);

}  // namespace game::chars::on_corve
