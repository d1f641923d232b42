#pragma once
// The grounding bake as start-up sees it: whether the rooms and still
// objects are baked, baking what is missing, and the leftovers of cut-short bakes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/src/result.hpp"

namespace gpu::ground {
struct Baker;
}

namespace quellmoor_vantorel::grounding {

// Opens a bake's card, resource store and Ground for the data folder: tests
// stand in a card that answers late or never. Empty: the real card.
using MakeBaker = std::function<engine::Result<gpu::ground::Baker>(const std::filesystem::path& data)>;

// The recipes the bakes stamp their folders with, and the bus's roof's stamp.
inline constexpr std::string_view ROOMS_RECIPE =
    "grounding 5: texel 6 cm, a small thing's side / 24 down to 5 mm, a face at the gap to a thing rising in front "
    "of it down to its texel, by the corners' facing, 256 rays from 16 starts, reach 1.5 m, within when closed in "
    "left out";
inline constexpr std::string_view OBJECTS_RECIPE =
    "objects 7: texel 2 cm, a small model's side / 24 down to 5 mm, a room face a quarter of a part's height over "
    "it, at its models' finest and its room's own, 16 starts, closed in with no way out along the face";
inline constexpr std::string_view BUS_ROOF = "the bus's roof over it fading as it looks down (the owner's word, Nov 28)";

// The bakes' two folders in the data folder, and the names of the stamps
// each bake writes into its folder.
inline constexpr std::string_view ROOMS_FOLDER = "grounding";
inline constexpr std::string_view OBJECTS_FOLDER = "grounding-objects";
inline constexpr std::string_view BAKED_STAMP = "baked";
inline constexpr std::string_view ROOF_STAMP = "bus-roof";

// Takes a report (the bake's step number and two counts) and answers success
// or a failure text that stops the bake.
using Told = std::function<engine::Status(std::uint8_t step, std::uint64_t first, std::uint64_t second)>;

// Whether the rooms' bake of the data folder is current (and none of its
// files was found damaged).
bool is_baked(const std::filesystem::path& data);
// Whether the still objects' bake of the data folder is current.
bool objects_baked(const std::filesystem::path& data);
// Whether a file of either bake was found damaged while the game ran (its
// folder then counts as not baked).
bool damage_found(const std::filesystem::path& data);
// Whether the bus's roof step has been applied to the kind's folder ("grounding" or "grounding-objects").
bool fades_baked(const std::filesystem::path& data, std::string_view kind);
// Bakes every grounding that is missing in the data folder, in this thread,
// first putting in the bakes the bundle carries when they fit.
engine::Status ready_told(const std::filesystem::path& data, const Told& told);
// The same with the carried records folder given (none: the bundle carries none).
engine::Status ready_told_with(const std::optional<std::filesystem::path>& carried, const std::filesystem::path& data,
                               const Told& told);
// The same, reporting to no one.
engine::Status ready(const std::filesystem::path& data);
// Starts baking what is missing beside the game and returns at once.
void step_beside(const std::filesystem::path& data);
// The same; `ended` runs on the thread when its bake is over. True when the
// thread was started.
bool step_beside_then(const std::filesystem::path& data, std::function<void()> ended);
// Puts the bake made in `making` / `folder` in place of the data folder's
// `folder` ("grounding" or "grounding-objects"), the player's files there
// carried over first: a failure, naming the file, replaces nothing.
engine::Status put_in_place(const std::filesystem::path& data, std::string_view folder,
                            const std::filesystem::path& making);
// Moves every entry of `from` onto `to` and stamps `to` with the bus's roof.
engine::Result<std::uint64_t> move_in(const std::filesystem::path& from, const std::filesystem::path& to);
// The still objects' bake over the listing from the places' code.
engine::Status objects(const std::filesystem::path& data, bool only_roof, const Told& told);
// Removes the folders left in the data folder by cut-short bakes
// ("grounding.making-" or "grounding-objects.making-" and a process number)
// and answers one line per folder.
std::vector<std::string> sweep(const std::filesystem::path& data, const std::function<bool(std::uint32_t)>& running);

}  // namespace quellmoor_vantorel::grounding
