#pragma once
// The conversion driver: the twenty conversion steps, run in order into a
// fresh folder beside the data folder, stamped with "converted.txt" and moved
// into place only when every step has run.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/files.hpp"
#include "engine/core/src/result.hpp"
#include "engine/core/src/theirs_kept.hpp"

namespace convert {

// One conversion step: given the opened disc and the folder being filled,
// nothing or a message that stops the conversion.
using StepFn = engine::Status (*)(const Disc& disc, const std::filesystem::path& folder);

struct Step {
  std::string_view name;  // the function's name, empty where it has none
  StepFn run = nullptr;   // none: the conversion fails naming the step
};

// The twenty steps in the order they run.
extern const std::array<Step, 20> STEPS;

// The converter's number in the stamp; a stamp of another number is stale.
inline constexpr std::string_view CONVERTER = "81";

// Takes the steps' progress (done, of) and answers success or a failure text
// that stops the conversion.
using Report = std::function<engine::Status(std::uint64_t done, std::uint64_t of)>;

// Converts the disc into the data folder: a fresh part folder beside it,
// "0 of 20" at the start and "i+1 of 20" after each step, then one sync of
// everything the steps wrote, the stamp and the move into place. Any failure, also one answered by `report`, removes
// the part folder, keeps the old data and is returned.
engine::Status convert_told(const Disc& disc, const std::filesystem::path& data, const Report& report);
// Makes the records the steps wrote into the part folder durable, before the
// stamp is written; a failure stops the conversion. Empty: `part.sync()`.
using SyncFn = std::function<engine::Status(const engine::files::Contents& part)>;

// The same with a table of steps of the caller's and their sync; and, after
// the stamp, the files of the old data folder that `theirs` takes for the
// player's carried into the part folder (synced again) before the move, a
// file that cannot be kept failing the conversion as any step does. Empty
// `theirs`: the old folder holds nothing of the player's.
engine::Status convert_with(std::span<const Step> steps, const Disc& disc, const std::filesystem::path& data,
                            const Report& report, const SyncFn& sync = {},
                            const engine::theirs_kept::Theirs& theirs = {});

// True when the folder's "converted.txt" holds a "disc=" line and the line
// "converter=81".
bool is_current(const std::filesystem::path& data);

// The base name of the temporary folders beside the data folder: its last
// component ("data" when it has none), ".", the word and "-".
std::string beside_name(const std::filesystem::path& data, std::string_view word);

// The process number in `name` when it is `base` followed by one or more
// ASCII digits that read as a 32-bit number; none otherwise.
std::optional<std::uint32_t> run_number(std::string_view name, std::string_view base);

// The folders directly inside `folder` (not files, not symbolic links) named
// `base` and one or more ASCII digits that read as a 32-bit process number,
// not this process's, for which `running` answers false; sorted. A folder
// that cannot be listed gives none.
std::vector<std::filesystem::path> left_by_ended_runs(const std::filesystem::path& folder, std::string_view base,
                                                      const std::function<bool(std::uint32_t)>& running);

}  // namespace convert
