#pragma once
// Model libraries: the disc's ".PLM" and ".ILM" files read into the game's
// `Models` record, and the conversion step that writes one record per
// library under "models/".

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/src/disc.hpp"
#include "engine/core/src/result.hpp"
#include "game/src/records/models.hpp"

namespace convert::models {

// A read-only view of a whole library's bytes. Every read is tested against
// the length; a failure names what was read, where, and the length.
class File {
 public:
  explicit File(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  engine::Result<std::uint8_t> u8(std::uint64_t at) const;
  engine::Result<std::uint16_t> u16(std::uint64_t at) const;
  engine::Result<std::uint32_t> u32(std::uint64_t at) const;
  // `length` bytes from `at`; `what` names them in the message.
  engine::Result<std::span<const std::uint8_t>> at(std::uint64_t at, std::uint64_t length, std::string_view what) const;
  // The 8-byte name field at `at`: the bytes before the first 0, every later
  // byte 0, every name byte 0x21..0x7E.
  engine::Result<std::string> name(std::uint64_t at) const;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Reads a library's bytes into its record, or the first fault's message.
engine::Result<game::records::models::Models> library(std::span<const std::uint8_t> bytes);

// Reads the model whose entry lies at `entry` (its name already read).
engine::Result<game::records::models::Model> model(const File& file, std::uint64_t entry, std::string name,
                                                   std::uint32_t materials);

// Reads the 20-byte primitive at `at`.
engine::Result<game::records::models::Primitive> primitive(const File& file, std::uint64_t at, std::uint32_t materials);

// The names of the disc's model libraries ("FOLDER/NAME.PLM" or ".ILM",
// upper case, longer than 3 bytes), in file-table order.
std::vector<std::string> model_files(std::span<const std::pair<std::string, std::uint32_t>> files);
std::vector<std::string> model_files(const Disc& disc);

// A record's name from a disc name: up to the first ".", every "/" made "-"
// ("CHARA/HERO.PLM" gives "CHARA-HERO").
std::string record_name(std::string_view disc_name);

// Conversion step 8: every library as "models/" + its record name. Two
// libraries that would write one record name stop the step naming both.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder);

// The same with the libraries spread over up to `threads` threads.
engine::Status convert(const Disc& disc, const std::filesystem::path& folder, unsigned threads);

// Bytes shown as a list of numbers: "[48, 5]".
std::string list_of(std::span<const std::uint8_t> bytes);

// A primitive in debug form, its fields in record order.
std::string debug_of(const game::records::models::Primitive& primitive);

}  // namespace convert::models
