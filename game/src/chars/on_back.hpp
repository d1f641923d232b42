#pragma once
// The possessed companion's back: the parasite that sits in it, posed on her
// chest bone and drawn with her, and the torn back her models show once the
// parasite has broken out. Making the torn backs and the parasite's own
// meshes is the companion's creature work; until it lands nothing is made,
// and what is asked of the back here changes nothing on screen.
//
// The companion's back and the player's carried items read their made and
// converted assets without ever waiting: a Read asks the background loader
// once, and a later step picks the finished asset up. A read that fails is
// said once and never asked again, so the caller keeps the game's own look.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/src/assets.hpp"
#include "engine/core/src/loads.hpp"
#include "engine/core/src/scene.hpp"
#include "game/src/anim/bones.hpp"
#include "game/src/anim/playback.hpp"
#include "game/src/anim/skeleton.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/models.hpp"

namespace game::world { struct World; }
namespace game { struct StepIo; }

namespace game::chars::on_back {

// A two-step read of one record: not asked, asked, ready or failed. It only
// moves forward; to read again its owner puts a fresh one in its place.
template <typename T>
struct Read {
  struct Asked {
    engine::loads::LoadId id = 0;
  };
  struct Failed {};
  std::variant<std::monostate, Asked, std::shared_ptr<const T>, Failed> state;

  // One step of the read of record `name`: the asset once it is in, else
  // nothing. The caller passes the same name every time.
  std::shared_ptr<const T> get(engine::loads::Loads& loads, std::string_view name);

  bool asked() const { return !std::holds_alternative<std::monostate>(state); }
  bool failed() const { return std::holds_alternative<Failed>(state); }
};

extern template struct Read<engine::assets::Mesh>;
extern template struct Read<engine::assets::Picture>;

// The made backs of one of the companion's models.
struct Her {
  std::string model;  // the kind model's name
  std::size_t back_part = 0;  // the model's part the made back replaces
  std::vector<std::pair<std::uint8_t, engine::scene::MeshName>> made;  // (key, mesh): 0 possessed, 1 saved
};

// The name the parasite's made model is drawn by.
inline constexpr std::string_view PARASITE_NAME = "made-vessa-parasite";

struct OnBack {
  anim::skeleton::Skeleton parasite_skeleton;
  anim::bones::Bones parasite_bones;
  std::shared_ptr<const records::models::Models> parasite_models;
  std::shared_ptr<const records::anims::Anim> parasite_anim;
  anim::playback::AnimState parasite_play;
  bool parasite_started = false;  // the parasite's animation began at its row's first keyframe
  std::optional<std::array<float, 7>> settings;  // the back's numbers once read
  bool parasite_made = false;  // the parasite's meshes of this revision were handed over
  std::uint32_t revision = 0;  // raised when the back's numbers change; part of made names
  // Where the parasite sits on her chest bone: turns about x, y, z in
  // degrees and an offset in hundredths of a mesh unit.
  std::array<float, 3> angles{};
  std::array<float, 3> offset{};
  bool fight_saved = false;  // her back was torn open in the fight; stays so
  std::vector<Her> hers;

  // The parasite's model name this revision.
  std::string parasite_name() const;
};

// Prepares the back each step, before the characters are walked.
void load(world::World& world, StepIo& io);

// Puts the torn back (key 1, `torn`) or the possessed one (key 0) in place of
// the back part of slot `slot`'s drawn record this step. Nothing when the
// slot's model has no made back of that key or was not drawn this step.
void torn_back(world::World& world, std::size_t slot, bool torn);

}  // namespace game::chars::on_back
