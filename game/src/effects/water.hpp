#pragma once
// The flashlight's shine on a water surface: its reflection and a fan of
// lit sectors round the light's spot.

#include "engine/core/src/scene.hpp"

namespace game::world { struct World; }
namespace game::effects { struct StepContext; }

namespace game::effects::water {

// Hands the shine when the flashlight is over shining water this step.
void hand_over_shine(const world::World& world, const StepContext& context, engine::scene::Frame& frame);

}  // namespace game::effects::water
