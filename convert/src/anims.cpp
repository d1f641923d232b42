/*
 * Turns the disc's animation and cutscene files into game records in two passes over one job list,
 * built in file-table order. The first pass reads each file and parses it, through the
 * bounds-checked Bytes, into the job's variant; the second writes that variant out. Between them a
 * single thread settles which job keeps a record name that several share, so writing must not
 * begin until the whole read pass is done.
 */
#include "convert/src/anims.hpp"

#include <map>
#include <variant>

#include "convert/src/extract.hpp"
#include "convert/src/spread.hpp"
#include "convert/src/step_records.hpp"
#include "engine/core/src/named.hpp"

namespace convert::anims {
namespace rec = game::records::anims;

// Leaves the enclosing function on an error, otherwise moves the value into a new `var`. It
// expands to several statements, so it needs a braced block.
#define QM_TRY(var, expr)                                         \
  auto var##_result = (expr);                                     \
  if (!var##_result) return std::move(var##_result).take_error(); \
  auto var = std::move(*var##_result)

// ---- Bytes ----------------------------------------------------------------------

engine::Error Bytes::ends_before(std::uint64_t byte) const { return engine::fail("{}: ends before byte {}", name_, byte); }

engine::Result<std::span<const std::uint8_t>> Bytes::range(std::uint64_t at, std::uint64_t n) const {
  // Testing `at` first keeps the subtraction from wrapping below zero. With 10 bytes, a read of 4
  // at 8 has only 2 left and fails with byte 12.
  if (at > bytes_.size() || n > bytes_.size() - at) return ends_before(at + n);
  return bytes_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
}

engine::Result<std::uint8_t> Bytes::u8(std::uint64_t at) const {
  QM_TRY(s, range(at, 1));
  return s[0];
}

engine::Result<std::uint32_t> Bytes::u32(std::uint64_t at) const {
  QM_TRY(s, range(at, 4));
  return static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8 |
         static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
}

engine::Result<std::int16_t> Bytes::i16(std::uint64_t at) const {
  QM_TRY(s, range(at, 2));
  return static_cast<std::int16_t>(s[0] | s[1] << 8);
}

engine::Result<std::array<std::int16_t, 3>> Bytes::i16s(std::uint64_t at) const {
  std::array<std::int16_t, 3> v{};
  for (std::uint64_t k = 0; k < 3; ++k) {
    QM_TRY(x, i16(at + 2 * k));
    v[k] = x;
  }
  return v;
}

// ---- animations -----------------------------------------------------------------

std::vector<rec::Keyframe> keyframes(std::span<const std::uint8_t> bytes, std::uint64_t start, std::uint32_t t,
                                     std::uint32_t r) {
  const std::uint64_t translations = 3 * std::uint64_t{t};
  const std::uint64_t d = translations + 9 * std::uint64_t{r};
  std::vector<rec::Keyframe> out;
  // A keyframe size of 0 would divide by zero below, and a start past the end would wrap the
  // subtraction.
  if (d == 0 || bytes.size() <= start) return out;
  // Whole keyframes only: t = 1 and r = 17 take 3 + 153 = 156 bytes each, so 400 bytes from start
  // 0 give 2 and the last 88 are left out.
  const std::uint64_t count = (bytes.size() - start) / d;
  out.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t k = 0; k < count; ++k) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(start + k * d);
    rec::Keyframe f;
    f.translations.assign(at, at + static_cast<std::ptrdiff_t>(translations));
    f.rotations.assign(at + static_cast<std::ptrdiff_t>(translations), at + static_cast<std::ptrdiff_t>(d));
    out.push_back(std::move(f));
  }
  return out;
}

engine::Result<rec::Anim> anim(const std::string& name, std::span<const std::uint8_t> data) {
  const Bytes b(name, data);
  QM_TRY(rotated, b.u8(2));
  QM_TRY(translated, b.u8(3));
  QM_TRY(bone_count, b.u8(6));
  // The bone table starts at byte 20 with 6 bytes a bone, so 64 bones end at 20 + 384 = 404,
  // exactly where the keyframes start.
  if (bone_count > MOST_BONES) {
    return engine::fail("{}: {} bones, its header has room for {}", name, bone_count, MOST_BONES);
  }
  rec::Anim a;
  a.bone_count = bone_count;
  a.rotated_bones = rotated;
  a.translated_bones = translated;
  a.bones.reserve(bone_count);
  for (std::uint64_t i = 0; i < bone_count; ++i) {
    QM_TRY(e, b.range(20 + 6 * i, 6));
    rec::Bone bone;
    bone.parent = static_cast<std::int8_t>(e[0]);
    bone.rotation = static_cast<std::int8_t>(e[1]);
    bone.translation = static_cast<std::int8_t>(e[2]);
    bone.initial_translation = {static_cast<std::int8_t>(e[3]), static_cast<std::int8_t>(e[4]), static_cast<std::int8_t>(e[5])};
    a.bones.push_back(bone);
  }
  QM_TRY(active, b.u32(8));
  QM_TRY(scale_log2, b.u8(18));
  QM_TRY(root_y_offset, b.u8(19));
  a.active_bones = active;
  a.scale_log2 = scale_log2;
  a.root_y_offset = root_y_offset;
  // The header holds the rotated count before the translated one, but keyframes() takes the
  // translations first.
  a.keyframes = keyframes(data, KEYFRAMES_AT, translated, rotated);
  return a;
}

// Decides in read_one whether a file goes to anim() or is taken as bare keyframes. With 17 rotated
// and 1 translated bones, the u16 at 4 must be 156.
bool skeletal(std::span<const std::uint8_t> b) {
  if (b.size() < 20) return false;
  const std::uint32_t size = 3u * b[3] + 9u * b[2];
  return (b[0] | b[1] << 8) == KEYFRAMES_AT && size != 0 && static_cast<std::uint32_t>(b[4] | b[5] << 8) == size;
}

// ---- cutscenes ------------------------------------------------------------------

namespace {

// The last parameter is never read; its type alone lets track() pick the overload for its key
// type.
engine::Result<rec::CharacterKey> key_at(const Bytes& b, std::uint64_t at, rec::CharacterKey*) {
  QM_TRY(position, b.i16s(at));
  QM_TRY(rotation, b.i16s(at + 6));
  return rec::CharacterKey{position, rotation};
}

engine::Result<rec::CameraKey> key_at(const Bytes& b, std::uint64_t at, rec::CameraKey*) {
  QM_TRY(position, b.i16s(at));
  QM_TRY(look_at, b.i16s(at + 6));
  QM_TRY(unused_angle, b.i16(at + 12));
  QM_TRY(projection, b.i16(at + 14));
  return rec::CameraKey{position, look_at, unused_angle, projection};
}

// Must match the bytes the key_at overloads read: 6 + 6 for a character, 6 + 6 + 2 + 2 for the
// camera.
template <typename Key>
constexpr std::uint64_t KEY_SIZE = std::is_same_v<Key, rec::CameraKey> ? 16 : 12;

engine::Result<std::vector<rec::Hold>> holds(const Bytes& b, std::uint8_t count, std::uint64_t at) {
  std::vector<rec::Hold> out;
  out.reserve(count);
  for (std::uint64_t h = 0; h < count; ++h) {
    QM_TRY(v, b.i16s(at + 6 * h));
    out.push_back(rec::Hold{v[0], v[1], v[2]});
  }
  return out;
}

}  // namespace

template <typename Key>
engine::Result<std::vector<Key>> track(const Bytes& b, std::int16_t count, std::uint64_t at) {
  std::vector<Key> out;
  if (count <= 0) return out;
  // Capped by what the file could hold, so a large count in a short file does not reserve much:
  // 32767 camera keys in 160 bytes reserve room for 11.
  out.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), b.size() / KEY_SIZE<Key> + 1));
  for (std::uint64_t k = 0; k < static_cast<std::uint64_t>(count); ++k) {
    QM_TRY(key, key_at(b, at + KEY_SIZE<Key> * k, static_cast<Key*>(nullptr)));
    out.push_back(key);
  }
  return out;
}

// The template's body is in this source file, so both key types are instantiated here for callers
// that see only the declaration.
template engine::Result<std::vector<rec::CharacterKey>> track(const Bytes&, std::int16_t, std::uint64_t);
template engine::Result<std::vector<rec::CameraKey>> track(const Bytes&, std::int16_t, std::uint64_t);

engine::Result<rec::Cutscene> cutscene(const std::string& name, std::span<const std::uint8_t> data) {
  const Bytes b(name, data);
  // The fixed header ends with the u32 at 40; past this test, just the offsets it holds can lead
  // beyond the end.
  if (data.size() < 44) return b.ends_before(44);
  QM_TRY(characters_at, b.u32(24));
  QM_TRY(segments_at, b.u32(8));
  rec::Cutscene c;
  QM_TRY(segment_count, b.u8(2));
  c.segments.reserve(segment_count);
  for (std::uint64_t i = 0; i < segment_count; ++i) {
    QM_TRY(start, b.i16(segments_at + 4 * i));
    QM_TRY(frames, b.i16(segments_at + 4 * i + 2));
    c.segments.push_back(rec::Segment{start, frames});
  }
  QM_TRY(character_count, b.u8(1));
  c.characters.reserve(character_count);
  for (std::uint64_t i = 0; i < character_count; ++i) {
    // A character entry is 16 bytes: keyframe count at 0, hold count at 2, name at 4, then the
    // file offsets of the holds at 8 and the keyframes at 12.
    const std::uint64_t e = std::uint64_t{characters_at} + 16 * i;
    QM_TRY(count, b.i16(e));
    // track() would take a negative count as an empty track, so it is made an error here.
    if (count < 0) return engine::fail("{}: a track of {} keyframes", name, count);
    QM_TRY(holds_at, b.u32(e + 8));
    QM_TRY(keys_at, b.u32(e + 12));
    QM_TRY(hold_count, b.u8(e + 2));
    rec::CharacterTrack t;
    QM_TRY(hs, holds(b, hold_count, holds_at));
    QM_TRY(ks, track<rec::CharacterKey>(b, count, keys_at));
    QM_TRY(nm, b.range(e + 4, 4));
    t.holds = std::move(hs);
    t.keyframes = std::move(ks);
    t.name.assign(nm.begin(), nm.end());
    c.characters.push_back(std::move(t));
  }
  QM_TRY(camera_count, b.i16(28));
  if (camera_count < 0) return engine::fail("{}: a track of {} keyframes", name, camera_count);
  QM_TRY(camera_holds_at, b.u32(36));
  QM_TRY(camera_keys_at, b.u32(40));
  QM_TRY(camera_holds, b.u8(30));
  QM_TRY(hs, holds(b, camera_holds, camera_holds_at));
  QM_TRY(ks, track<rec::CameraKey>(b, camera_count, camera_keys_at));
  c.camera.holds = std::move(hs);
  c.camera.keyframes = std::move(ks);
  for (std::uint64_t k = 0; k < 3; ++k) {
    QM_TRY(v, b.u32(12 + 4 * k));
    c.origin[k] = static_cast<std::int32_t>(v);
  }
  return c;
}

// ---- the step -------------------------------------------------------------------

engine::Result<std::uint16_t> base_first(std::span<const std::uint8_t> base) {
  if (base.size() < 18) return engine::fail("{}: ends before byte {}", "HB_BASE", 18);
  return static_cast<std::uint16_t>(base[16] | base[17] << 8);
}

namespace {

constexpr std::uint16_t PLAYER_FIRST = 676;
constexpr std::uint32_t PLAYER_TRANSLATED = 1;
constexpr std::uint32_t PLAYER_ROTATED = 17;
constexpr std::string_view UNUSED_SCENE = "TEST/TEST2.DMS";

// One file's way through both passes. `value` is empty before the read, and again after the write
// or when a later job takes over the record.
struct Job {
  std::string disc_name;
  std::string stem;
  bool scene = false;
  std::string record;  // filled once read
  std::variant<std::monostate, rec::Anim, rec::CorveKeyframes, rec::Cutscene> value;
};

engine::Status read_one(const Disc& disc, Job& job, std::uint16_t weapon_first) {
  auto bytes = extract::file(disc, job.disc_name);
  if (!bytes) return std::move(bytes).take_error();
  if (job.scene) {
    job.record = "cutscenes/" + job.stem;
    QM_TRY(c, cutscene(job.disc_name, *bytes));
    job.value = std::move(c);
  } else if (!skeletal(*bytes)) {
    job.record = "corve_keyframes/" + job.stem;
    rec::CorveKeyframes k;
    k.first = job.stem.starts_with("HB_WEP") ? weapon_first : PLAYER_FIRST;
    k.keyframes = keyframes(*bytes, 0, PLAYER_TRANSLATED, PLAYER_ROTATED);
    job.value = std::move(k);
  } else {
    job.record = "anims/" + job.stem;
    QM_TRY(a, anim(job.disc_name, *bytes));
    job.value = std::move(a);
  }
  return {};
}

engine::Status write_one(Job& job, const std::filesystem::path& folder) {
  // A job emptied because its record was replaced lands in the monostate branch and succeeds
  // without writing.
  engine::Status written = std::visit(
      [&](auto& value) -> engine::Status {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) {
          return {};
        } else {
          return convert::write_record(folder, job.record, value);
        }
      },
      job.value);
  if (!written) return engine::fail("{}: {}", job.disc_name, written.error());
  job.value = std::monostate{};
  return {};
}

}  // namespace

engine::Status convert(const Disc& disc, const std::filesystem::path& folder) {
  return convert(disc, folder, spread::machine());
}

engine::Status convert(const Disc& disc, const std::filesystem::path& folder, unsigned threads) {
  const auto files = disc.files();
  auto base = extract::file(disc, "ANIM/HB_BASE.ANM");
  if (!base) return std::move(base).take_error();
  QM_TRY(weapon_first, base_first(*base));

  std::vector<Job> jobs;
  for (const auto& [name, row] : files) {
    const std::string_view whole = name;
    const std::string_view last = whole.substr(whole.rfind('/') == std::string_view::npos ? 0 : whole.rfind('/') + 1);
    // The split is at the first dot and exactly three characters must follow, so "TEST2.DMS"
    // passes (9 - 5 - 1 = 3) and "A.B.ANM" is skipped.
    const std::size_t dot = last.find('.');
    if (dot == std::string_view::npos || last.size() - dot - 1 != 3) continue;
    const std::string_view extension = last.substr(dot + 1);
    Job job;
    job.disc_name = name;
    job.stem = std::string(last.substr(0, dot));
    if (extension == "ANM") {
      job.scene = false;
    } else if (extension == "DMS" && whole != UNUSED_SCENE) {
      job.scene = true;
    } else {
      continue;
    }
    jobs.push_back(std::move(job));
  }

  // Every file is read first; the first read fault in file-table order ends
  // the step.
  std::vector<engine::Status> statuses;
  // Each call changes just its own job, and `jobs` is not resized meanwhile. `failed` is used as
  // the index of the first failure, jobs.size() meaning none.
  std::size_t failed = spread::each(
      jobs.size(), threads, [&](std::size_t i) { return read_one(disc, jobs[i], weapon_first); }, statuses);
  // Two files of one record: the later in file-table order replaces the
  // earlier, which is dropped before any write, so no thread order can put
  // the earlier last.
  std::vector<bool> replaced(jobs.size(), false);
  // The keys are views into the jobs' record strings, which must not change or move while the map
  // is in use.
  std::map<std::string_view, std::size_t> last;
  // Jobs from the failing one on are left out, as their records may not be filled in.
  for (std::size_t i = 0; i < std::min(failed, jobs.size()); ++i) {
    auto [it, fresh] = last.emplace(jobs[i].record, i);
    if (!fresh) {
      // When jobs 2, 5 and 9 share a record, 5 displaces 2 and then 9 displaces 5, leaving 9 to be
      // written.
      replaced[it->second] = true;
      jobs[it->second].value = std::monostate{};
      it->second = i;
    }
  }
  // Done before the read error is returned, so the files ahead of a failure still have their
  // sources noted.
  for (std::size_t i = 0; i < std::min(failed, jobs.size()); ++i) {
    if (!replaced[i]) disc.source(jobs[i].record, jobs[i].disc_name);
  }
  if (failed < jobs.size()) return std::move(statuses[failed]);

  // Reached only when every read succeeded. A write error ends the step without removing records
  // already written.
  failed = spread::each(jobs.size(), threads, [&](std::size_t i) { return write_one(jobs[i], folder); }, statuses);
  if (failed < jobs.size()) return std::move(statuses[failed]);
  return {};
}

#undef QM_TRY

}  // namespace convert::anims
