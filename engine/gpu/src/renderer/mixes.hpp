#pragma once
// The pipeline sets a settings mix needs: a mix is one combination of the
// display settings (the settings in force, or one a switch of the Options'
// graphics page away); each needs a few whole pipeline sets, each named by a
// `Prepared`, which are made ahead of need and recorded by fingerprint.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/src/hdr.hpp"
#include "engine/core/src/looks.hpp"
#include "engine/core/src/picture.hpp"
#include "engine/gpu/src/picture.hpp"
#include "engine/gpu/src/renderer/keys.hpp"

namespace gpu::renderer {

// One settings mix: what the sets of a mix depend on.
struct Mix {
  std::vector<std::string> names;               // joined with ", " in messages
  engine::looks::Looks looks;                   // as play uses them
  std::optional<engine::hdr::ProfileLook> hdr;  // the profile look in force; none with HDR off
  float room = 1.0f;                            // the display's room above white
  bool black_level = true;
  engine::picture::Picture picture;
  bool operator==(const Mix&) const = default;
};

// What the sets read of the renderer: whether it allows HDR, its readout
// narrowing, and its depth format.
struct Facts {
  bool hdr_allowed = false;
  std::optional<picture::Narrowing> narrowing;
  TextureFormat depth_format = TextureFormat::depth32float;
};

// The sets a mix needs for an output of width × height in `format`, without
// repeats, in the order first met; under an up-front mode, or the run's.
std::vector<Prepared> prepared_of(const Mix& mix, const Facts& facts, std::uint32_t width, std::uint32_t height,
                                  TextureFormat format, std::uint8_t mode);
std::vector<Prepared> prepared_of(const Mix& mix, const Facts& facts, std::uint32_t width, std::uint32_t height,
                                  TextureFormat format);

// The (looks byte, ways) pairs a mix's looks need over the areas of play,
// the base look's first.
std::vector<std::pair<std::uint8_t, Ways>> up_front_looks_of(const engine::looks::Looks& looks, std::uint8_t mode);
std::vector<std::pair<std::uint8_t, Ways>> up_front_looks_of(const engine::looks::Looks& looks);

// The looks byte of one look.
std::uint8_t looks_byte(const engine::looks::Look& look);

// The 64-bit fingerprints of a mix's sets (SipHash-1-3, keys 0), one per
// `Prepared`; empty outside the full up-front mode.
std::vector<std::uint64_t> sets_of(const Mix& mix, const Facts& facts, std::uint32_t width, std::uint32_t height,
                                   TextureFormat format, std::uint8_t mode);
std::vector<std::uint64_t> sets_of(const Mix& mix, const Facts& facts, std::uint32_t width, std::uint32_t height,
                                   TextureFormat format);

// The fingerprint of one set.
std::uint64_t fingerprint(const Prepared& prepared);

// The number by which a texture format enters a fingerprint: fixed for good,
// since the fingerprints are kept in files.
std::uint64_t format_number(TextureFormat format);

}  // namespace gpu::renderer
