// The two entries a caller may stand in for on its own: every request, and
// the reset of the task state.
#include "game/src/sound/requests/tasks.hpp"

#include "engine/core/src/log.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/runner.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/world.hpp"

namespace game::sound::requests::tasks {

namespace mx = engine::mixer;

// On the very first call first_use runs this function itself, with its done flag already set, so
// the nesting ends after one level.
void reset(world::World& w) {
  first_use(w);
  Requests& r = w.sound.requests;
  auto& vs = w.sound.voices;
  vs.spare = 0;
  vs.reverb_kind = 1;
  send_reverb(w, static_cast<float>(vs.reverb_depth[0]) * DEPTH_UNIT, static_cast<float>(vs.reverb_depth[1]) * DEPTH_UNIT);
  // These three depths must agree: 20 * 256 = 5120, and 5120 / 32768 = 0.15625. bank_task compares
  // a bank's depth byte with this one and sends nothing when they match.
  r.reverb_depth_byte = 20;
  vs.reverb_depth = {5120, 5120};
  send_reverb(w, 0.15625f, 0.15625f);
  // The stream's id is needed for the stop command, so it is dropped only after the send.
  if (r.stream_playing) {
    send_now(w, mx::StopStream{*r.stream_playing});
    r.stream_playing.reset();
  }
  r.sent_line_level = 0;
  r.queue.clear();
  r.head_kind = 0;
  r.effect_numbers.clear();
  r.start_pitches.clear();
  r.requested_line = r.line_in_effect = r.line_starting = r.line_sought = 0;
  r.voice_clock = r.line_start = r.elapsed = r.line_length = 0;
  // With the codes cleared, the next request for the same song or bank passes the repeat checks
  // and loads again.
  std::fill(std::begin(r.codes), std::end(r.codes), std::uint16_t{0});
  r.line_requested = r.restart_queued = r.stopping = false;
  r.fade_mode = 0;
  r.task_pending = false;
  r.hold = false;
  r.hold_level = 127;
  // 127 / 128, the same value the runner sends for a full hold level.
  send_now(w, mx::MasterLevel{0.9921875f});
  r.current_song = r.pending_song = 0;
  r.load_step = r.start_step = r.stop_step = r.seek_step = 0;
  r.load.reset();
  r.line_level = 84;
  r.music_target = r.music_level = 40;
  const auto v = static_cast<std::uint8_t>((w.sound.music * 5) >> 4);
  w.song_player.songs.set_volume(v, v);
}

// Picks the handler by number range. Numbers between the ranges are still recorded but do nothing
// else.
void request(world::World& w, std::uint16_t n) {
  first_use(w);
  Requests& r = w.sound.requests;
  if (r.recording) r.recorded.push_back(n);
  if (n <= 255) return control(w, n);
  if (n >= 768 && n <= 1279) {
    // A song that is waiting or current is not restarted. pending_song holds one number, so a
    // later song replaces one that has not started.
    if (n == r.pending_song || n == r.current_song) return;
    r.pending_song = n;
    queue_task(w, 7);
  } else if (n >= 1280 && n <= 1791) {
    sfx::play_sound(w, n, 0, 0);
  } else if (n >= 1793 && n <= 2303) {
    // A key-off number sits 512 above its effect: 1800 releases effect 1288.
    const std::uint32_t sound = n - 512u;
    const auto* e = w.data->sound_effect(sound);
    if (!e) {
      engine::log::line("sound", "sound {} is past the game's sound effect table", sound);
      return;
    }
    notes::direct::key_off(w, w.sound.links.mixer, e->bank, e->program, e->note);
  } else if (n >= 2816 && n <= 3327) {
    // Any number in this range has the same result; its value is not used.
    release_last_voice(w);
  } else if (n >= 4096 && n <= 5887) {
    // The low 12 bits pick the line: 4096 gives 0 and 5887 gives 1791.
    voice::request_line(w, static_cast<std::uint16_t>(n & 0xFFF));
  }
}

}  // namespace game::sound::requests::tasks

namespace game::sound::requests::tasks {

// The records' fields, written and read by the same walk.
void ToneRecord::visit(engine::named::Visitor& v) {
  field(v, "mode", mode);
  field(v, "volume", volume);
  field(v, "pan", pan);
  field(v, "centre", centre);
  field(v, "fine", fine);
  field(v, "lowest", lowest);
  field(v, "highest", highest);
  field(v, "bend_down", bend_down);
  field(v, "bend_up", bend_up);
  field(v, "sample", sample);
  field(v, "envelope", envelope);
  field(v, "sustain", sustain);
  // Copied after the reads above; any earlier and the copies would hold the segments from before
  // the read.
  kept_envelope = envelope;
  kept_sustain = sustain;
}

void ProgramRecord::visit(engine::named::Visitor& v) {
  field(v, "volume", volume);
  field(v, "pan", pan);
  field(v, "tones", tones);
}

void SampleRecord::visit(engine::named::Visitor& v) {
  field(v, "pcm", pcm);
  field(v, "rate", rate);
  field(v, "looped", looped);
  // Kept for unlooped samples too, but bank_task sets the mixer's loop from it only when looped is
  // true.
  field(v, "loop_start", loop_start);
}

void BankFile::visit(engine::named::Visitor& v) {
  field(v, "volume", volume);
  field(v, "pan", pan);
  field(v, "programs", programs);
  field(v, "samples", samples);
}

void TrackRecord::visit(engine::named::Visitor& v) {
  field(v, "events", events);
}

void EnvelopeChangeRecord::visit(engine::named::Visitor& v) {
  field(v, "setting", setting);
  field(v, "value", value);
  field(v, "segments", segments);
}

void SongFile::visit(engine::named::Visitor& v) {
  field(v, "time_base", time_base);
  field(v, "tracks", tracks);
  // song_task copies these into the voices' list under the index that opening the song returned.
  field(v, "envelope_changes", envelope_changes);
}

}  // namespace game::sound::requests::tasks
