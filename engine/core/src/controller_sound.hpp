#pragma once
// The controller sound: what the sound renderer hands to the controllers'
// haptics beside the speakers' mix. Only the marks are built yet; the feed
// and its queue are not built yet.

#include <variant>

#include "engine/core/src/mixer.hpp"

namespace engine::controller_sound {

// A feel event tied to a frame of the renderer's tap: a controller tone's
// 12-byte entry or a 64-byte motors change, copied whole from the command.
using Mark = std::variant<engine::mixer::ControllerTone, engine::mixer::ControllerMotors>;

}  // namespace engine::controller_sound
