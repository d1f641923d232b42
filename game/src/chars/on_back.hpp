#pragma once
// The possessed companion's back: the parasite that sits in it, posed on her
// chest bone and drawn with her, and the torn backs her models show (kind 24
// possessed and saved, kinds 26 and 27 saved), made once per model, look
// and revision of the "vessa." numbers from her back part, its picture, her
// fight animation and the parasite's model, and handed to the renderer as
// records of their own.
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
#include "game/src/chars/on_back/frame.hpp"
#include "game/src/records/anims.hpp"
#include "game/src/records/models.hpp"

namespace engine::settings { class Settings; }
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
extern template struct Read<records::anims::Anim>;

// The making of one model's backs under way, kept in the module.
struct Building;

// The made backs of one of the companion's models.
struct Her {
  std::optional<std::size_t> second_part;  // the model's part "05LZEN", when it has one
  Read<engine::assets::Mesh> back_mesh;
  Read<engine::assets::Mesh> second_mesh;
  Read<engine::assets::Picture> back_picture;
  std::string model;  // the kind model's name
  std::vector<std::pair<std::uint8_t, engine::scene::MeshName>> made;  // (key, mesh): 0 possessed, 1 saved
  std::size_t back_part = 0;  // the model's part the made back replaces ("01CHEST_")
  bool unmade = false;  // its back cannot be laid out: it stays the game's
  // Its looks being made, a share each step; each handed over once made.
  std::shared_ptr<Building> building;
};

// The back's seven numbers by name, in their order, with their ranges.
struct Number {
  std::string_view name;
  float least, most, fallback;
};
inline constexpr std::array<Number, 7> NUMBERS = {{{"depth", 0, 95, 48},
                                                   {"torn", 0, 100, 14},
                                                   {"up", -20, 15, 4},
                                                   {"across", -12, 12, 1},
                                                   {"angle", -20, 70, 6},
                                                   {"turn", -60, 60, 0},
                                                   {"size", 20, 130, 34}}};

// The name the parasite's made model is drawn by.
inline constexpr std::string_view PARASITE_NAME = "made-vessa-parasite";

struct OnBack {
  std::optional<engine::loads::LoadId> parasite_model_asked;
  std::optional<engine::loads::LoadId> parasite_anim_asked;
  Read<records::anims::Anim> fight_anim;  // kind 24's
  std::vector<Read<engine::assets::Mesh>> parasite_parts;
  std::vector<Her> hers;  // one per model of hers seen
  anim::skeleton::Skeleton parasite_skeleton;
  anim::bones::Bones parasite_bones;
  std::shared_ptr<const records::models::Models> parasite_models;
  std::shared_ptr<const records::anims::Anim> parasite_anim;
  anim::playback::AnimState parasite_play;
  bool parasite_started = false;  // the parasite's animation began at its row's first keyframe
  std::optional<std::array<float, 7>> settings;  // the back's numbers once read
  bool parasite_made = false;  // the parasite's meshes of this revision were handed over
  std::uint32_t revision = 0;  // raised when the back's numbers change; part of made names
  std::vector<std::string> reported;  // models said to have no chest part
  // Where the parasite sits on her chest bone, from the numbers once read;
  // the drawn parasite poses with it, so that it sits in the cut hole.
  torn::Frame placement = torn::placement({});
  bool asked = false;  // the parasite's records were asked for
  bool fight_saved = false;  // her back was torn open in the fight; stays so

  // The parasite's model name this revision.
  std::string parasite_name() const;
};

// Prepares the back each step, before the characters are walked: gathers
// what the backs need over as many steps as the loads take and makes each
// missing back once, a fixed share of the making a step, so that play
// never waits for a whole making; each look is handed over in the step its
// making ends, the possessed one first.
void load(world::World& world, StepIo& io);

// The numbers under "vessa." in `settings`: a trailing "%", degree sign or
// "cm" is allowed; a value that is not a finite number is said and its
// default kept; a number out of range is held to it.
std::array<float, 7> read_numbers(const engine::settings::Settings& settings);

// Puts the torn back (key 1, `torn`) or the possessed one (key 0) in place of
// the back part of slot `slot`'s drawn record this step. Nothing when the
// slot's model has no made back of that key or was not drawn this step.
void torn_back(world::World& world, std::size_t slot, bool torn);

}  // namespace game::chars::on_back
