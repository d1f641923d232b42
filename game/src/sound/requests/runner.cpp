/*
 * Turns sound control codes into one-byte task kinds on a queue and works through that queue a
 * step at a time. control fills the queue through queue_task, and run_tasks gives the front task
 * one step per call, so a song or bank load spans several calls, with load_step holding its place.
 * After the task step, the same call moves the voice clock, the music level and the master level
 * that codes 3 and 4 lower and raise.
 */
#include "game/src/sound/requests/runner.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "engine/core/src/log.hpp"
#include "game/src/sound/notes.hpp"
#include "game/src/sound/notes/notes.hpp"
#include "game/src/sound/requests.hpp"
#include "game/src/sound/requests/music.hpp"
#include "game/src/sound/voice.hpp"
#include "game/src/world.hpp"

namespace game::sound::requests::tasks {

namespace {

namespace mx = engine::mixer;

Requests& req(world::World& w) { return w.sound.requests; }
mx::Mixer* mixer_of(world::World& w) { return w.sound.links.mixer; }

void mixer_send(world::World& w, mx::Command c) {
  if (auto* m = mixer_of(w)) m->send(std::move(c), w.sound.voices.event_time);
}

void refresh_head(Requests& r) { r.head_kind = r.queue.empty() ? 0 : r.queue.front(); }

// load_step belongs to whichever task is at the front, so it goes back to 0 with the removal; a
// leftover 3 would make the next load task wait for a load it never asked for.
void pop(Requests& r) {
  if (!r.queue.empty()) r.queue.erase(r.queue.begin());
  r.load_step = 0;
  refresh_head(r);
}

mx::ReverbSettings reverb_of(const world::World& w, std::uint32_t kind) {
  for (const auto& e : w.data->sounds.reverb_settings)
    if (e.kind == kind) return e.settings;
  return {};
}

}  // namespace

void send_reverb(world::World& w, float left, float right) {
  mixer_send(w, mx::SetReverbSettings{reverb_of(w, w.sound.voices.reverb_kind), left, right});
}

void send_now(world::World& w, mx::Command c) { mixer_send(w, std::move(c)); }

void first_use(world::World& w) {
  Requests& r = req(w);
  if (r.first_use_done) return;
  // Set before the rest because reset, called at the end, calls first_use itself and would
  // otherwise recurse without end.
  r.first_use_done = true;
  w.sound.voices.mono = false;
  mixer_send(w, mx::SetMono{false});
  r.effect_base = 127;
  r.stereo = true;
  w.sound.effects = 127;
  // The music volume must be in place before reset, which works out the song volume from it: 127 *
  // 5 >> 4 gives 39.
  w.sound.master = w.sound.music = 127;
  voice::ask_table(w);
  reset(w);
}

void release_direct(world::World& w) {
  auto* m = mixer_of(w);
  auto& list = w.sound.voices.voices;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].sounding != 0 && !list[i].song_voice) notes::notes::release(w, m, i);
  release_last_voice(w);
}

void release_last_voice(world::World& w) {
  auto& list = w.sound.voices.voices;
  if (list.size() >= 24 && list[23].sounding != 0 && !list[23].song_voice) notes::notes::release(w, mixer_of(w), 23);
}

namespace {

bool line_in_effect(const Requests& r) { return r.line_in_effect != 0; }

// Also runs when the load gave no file, so a failed load leaves the queue instead of blocking the
// tasks behind it.
void finish_load(Requests& r) {
  r.load.reset();
  r.load_step = 0;
  r.task_pending = false;
  pop(r);
}

// A load that is done, or none.
bool load_done(world::World& w) {
  auto* loads = w.sound.links.loads;
  return loads && req(w).load && loads->is_done(*req(w).load);
}

// Loads a song in four steps, one per call: find the entry and slot, stop the music and free the
// slot, ask for the record, then wait at step 3 until it is done. Kind 32 reads audio entry 86; an
// entry past the table gets slot 0.
void song_task(world::World& w, std::uint8_t kind) {
  Requests& r = req(w);
  auto& songs = w.song_player.songs;
  switch (r.load_step) {
    case 0: {
      r.entry = kind + 54u;
      const auto& audio = w.data->sounds.audio;
      r.slot = r.entry < audio.size() ? audio[r.entry].kind : 0;
      r.load_step = 1;
      break;
    }
    case 1:
      // Stopping comes first, so the song is silenced while its slot is still open.
      music::stop_now(w, mixer_of(w));
      if (r.slot < songs.states.size() && songs.states[r.slot].bank_slot != -1)
        songs.free(r.slot, w.sound.voices);
      r.load_step = 2;
      break;
    case 2: {
      // Without a loader the task waits here at the front of the queue and tries again on the next
      // call.
      if (!w.sound.links.loads) break;
      const auto name = record_name(*w.data, r.entry, "songs").value_or(fmt::format("songs/entry-{}", r.entry));
      r.load = w.sound.links.loads->request<SongFile>(name);
      r.load_step = 3;
      break;
    }
    default: {
      if (!load_done(w)) break;
      auto song = w.sound.links.loads->take<SongFile>(*r.load);
      if (song) {
        const std::size_t at = songs.open(*song);
        auto& changes = w.sound.voices.envelope_changes;
        // The list is indexed by the song index that open returned, so it grows to reach that
        // index before the write.
        if (changes.size() < at + 1) changes.resize(at + 1);
        changes[at] = song->envelope_changes;
      }
      finish_load(r);
      break;
    }
  }
}

// Follows the same four steps as song_task, with the entry counted from kind 160, so kind 205
// reads entry 45.
void bank_task(world::World& w, std::uint8_t kind) {
  Requests& r = req(w);
  auto* m = mixer_of(w);
  switch (r.load_step) {
    case 0: {
      r.entry = kind - 160u;
      const auto& audio = w.data->sounds.audio;
      r.slot = r.entry < audio.size() ? audio[r.entry].kind : 0;
      if (r.slot >= 1 && r.slot <= 3) {
        // Slots 1 to 3 remember the last kind asked of them. The same kind again ends the task at
        // once, before the reverb depth or the open bank is touched; other slots load every time.
        if (r.codes[r.slot] == kind) {
          finish_load(r);
          return;
        }
        r.codes[r.slot] = kind;
      }
      if (kind >= 170 && kind <= 204) {
        const auto& depths = w.data->sounds.reverb_depths;
        const std::uint8_t d = kind - 170u < depths.size() ? depths[kind - 170u] : 0;
        if (d != r.reverb_depth_byte) {
          r.reverb_depth_byte = d;
          // The byte becomes the high half of a signed 16-bit depth: 20 gives 5120, sent as 5120 /
          // 32768 = 0.15625. From 128 up the depth turns negative: 200 gives -14336.
          const auto depth = static_cast<std::int32_t>(static_cast<std::int16_t>(d * 256));
          w.sound.voices.reverb_depth = {depth, depth};
          send_reverb(w, static_cast<float>(depth) * DEPTH_UNIT, static_cast<float>(depth) * DEPTH_UNIT);
        }
      }
      r.load_step = 1;
      break;
    }
    case 1:
      if (r.slot < w.sound.voices.banks.size()) w.sound.voices.banks[r.slot].reset();
      r.load_step = 2;
      break;
    case 2: {
      if (!w.sound.links.loads) break;
      const auto name = record_name(*w.data, r.entry, "banks").value_or(fmt::format("banks/entry-{}", r.entry));
      r.load = w.sound.links.loads->request<BankFile>(name);
      r.load_step = 3;
      break;
    }
    default: {
      if (!load_done(w)) break;
      auto file = w.sound.links.loads->take<BankFile>(*r.load);
      if (file) {
        const auto name = record_name(*w.data, r.entry, "banks");
        notes::voices::Bank bank;
        bank.volume = file->volume;
        bank.pan = file->pan;
        bool cached = false;
        // A bank read before under this name reuses the sample ids the mixer already gave out, so
        // loading it again adds no second copy of its samples.
        if (name) {
          for (const auto& [n, sounds] : r.banks_cache) {
            if (n == *name) {
              bank.sounds = sounds;
              cached = true;
              break;
            }
          }
        }
        if (!cached && m) {
          for (const auto& sample : file->samples) {
            mx::Pcm pcm;
            pcm.rate = sample.rate;
            pcm.pcm.resize(sample.values());
            // values() rounds an odd byte count down, so 2 * i + 1 stays inside the sample's
            // bytes. Bytes 0x34, 0x12 give 0x1234.
            for (std::size_t i = 0; i < pcm.pcm.size(); ++i)
              pcm.pcm[i] = static_cast<std::int16_t>(sample.pcm[2 * i] | (sample.pcm[2 * i + 1] << 8));
            if (sample.looped) pcm.loop = sample.loop_start;
            const std::uint32_t id = m->samples.add(std::move(pcm));
            bank.sounds.push_back({static_cast<std::uint8_t>(sample.looped ? 1 : 0), sample.loop_start, id});
          }
          if (name) r.banks_cache.emplace_back(*name, bank.sounds);
        }
        for (auto& program : file->programs) bank.programs.push_back({program.volume, program.pan, std::move(program.tones)});
        w.sound.voices.open_bank(r.slot, std::move(bank));
      }
      finish_load(r);
      break;
    }
  }
}

}  // namespace

void music_level(world::World& w) {
  Requests& r = req(w);
  const std::int16_t before = r.music_level;
  if (r.fade_mode != 0) {
    // 0xFFFF lies outside the song numbers 768 to 1279, so a request for the same song during a
    // fade is not dropped as already playing.
    r.current_song = 0xFFFF;
    if (r.music_level >= 1) r.music_level = static_cast<std::int16_t>(r.music_level - r.fade_mode);
    // A fade step of 2 can take level 1 to -1, so the level is set to 0 here. stop_now clears
    // fade_mode, which ends the fade.
    if (r.music_level <= 0) {
      r.music_level = 0;
      music::stop_now(w, mixer_of(w));
    }
    // The target follows the fade down; otherwise the level would climb back to the old target
    // once fade_mode is 0.
    r.music_target = r.music_level;
  } else if (r.music_level != r.music_target) {
    r.music_level = static_cast<std::int16_t>(r.music_level + (r.music_level < r.music_target ? 1 : -1));
    // Snaps over the last unit: from 40 toward 42, one call moves to 41 and then straight to 42.
    if (std::abs(r.music_level - r.music_target) <= 1) r.music_level = r.music_target;
  }
  if (r.music_level != before || r.fade_mode != 0) {
    const auto v = static_cast<std::uint8_t>((r.music_level * w.sound.music) >> 7);
    w.song_player.songs.set_volume(v, v);
  }
}

namespace {

// Falls by 8 per call while hold is set and rises by 4 after, so 127 reaches 0 in 16 calls and
// returns in 32. The limits keep the level in 0..127, and the mixer gets level / 128 only when it
// changed.
void hold_level(world::World& w) {
  Requests& r = req(w);
  const std::int16_t before = r.hold_level;
  if (r.hold && r.hold_level > 0) r.hold_level = static_cast<std::int16_t>(std::max(r.hold_level - 8, 0));
  if (!r.hold && r.hold_level < 127) r.hold_level = static_cast<std::int16_t>(std::min<int>(r.hold_level, 123) + 4);
  if (r.hold_level != before) mixer_send(w, mx::MasterLevel{static_cast<float>(r.hold_level) * 128.0f / 16384.0f});
}

}  // namespace

void queue_task(world::World& w, std::uint8_t kind) {
  Requests& r = req(w);
  // Leaves the front task alone, since it may be partway through its steps and load_step describes
  // it.
  auto behind = [&](std::uint8_t k) {
    if (r.queue.empty()) return false;
    const auto end = std::remove(r.queue.begin() + 1, r.queue.end(), k);
    const bool removed = end != r.queue.end();
    r.queue.erase(end, r.queue.end());
    return removed;
  };
  // A stop cancels a line start still waiting behind the front, and the requested mark goes with
  // it.
  if (kind == 2 && behind(1)) r.line_requested = false;
  // Queueing 2 on [8, 2, 32] gives [8, 32, 2].
  behind(kind);
  r.queue.push_back(kind);
  refresh_head(r);
}

std::optional<std::string> record_name(const data::GameData& data, std::uint64_t entry, std::string_view folder) {
  const auto& audio = data.sounds.audio;
  if (entry >= audio.size()) return std::nullopt;
  const std::int32_t f = audio[entry].file;
  if (f < 0 || static_cast<std::size_t>(f) >= data.files.size()) return std::nullopt;
  const auto& file = data.files[static_cast<std::size_t>(f)];
  // Without a dot, find returns npos and substr keeps the whole name.
  const std::string stem = file.name.substr(0, file.name.find('.'));
  if (folder == "banks") return fmt::format("banks/{}-{}", file.folder, stem);
  return fmt::format("songs/{}", stem);
}

void control(world::World& w, std::uint16_t code) {
  first_use(w);
  Requests& r = req(w);
  auto& vs = w.sound.voices;
  switch (code) {
    case 1: case 2:
      vs.mono = code == 1;
      mixer_send(w, mx::SetMono{code == 1});
      r.effect_base = 127;
      r.stereo = code == 2;
      return;
    case 3: r.hold = true; return;
    case 4: r.hold = false; return;
    case 16: release_direct(w); return;
    case 17:
      // Only voice 23 is released after the cut: the kept sound that the cut
      // spared goes on sounding.
      sfx::cut_all(w);
      release_last_voice(w);
      return;
    case 18:
      r.current_song = 0xFFFF;
      queue_task(w, 8);
      return;
    case 19:
      queue_task(w, 2);
      r.restart_queued = true;
      return;
    case 20: case 21:
      if (code == 21) sfx::cut_all(w);
      release_direct(w);
      r.current_song = 0xFFFF;
      queue_task(w, 8);
      queue_task(w, 2);
      r.restart_queued = true;
      return;
    // Fades run in music_level rather than in the queue, so they go on even while a load holds the
    // front.
    case 22: r.fade_mode = 1; return;
    case 23: r.fade_mode = 2; return;
    default: break;
  }
  if (code >= 32 && code <= 71) {
    // codes[0] keeps the last song code, so asking for it again changes nothing until reset clears
    // it.
    if (code == r.codes[0]) return;
    if (line_in_effect(r)) queue_task(w, 2);
    r.current_song = 0xFFFF;
    queue_task(w, 8);
    // Gives a bank kind from 205 to 244, which comes back into control through request. It is
    // queued ahead of the song, so the bank's task finishes before the song's begins. Kinds above
    // 204 leave the reverb depth alone.
    request(w, static_cast<std::uint16_t>(code + 173));
    queue_task(w, static_cast<std::uint8_t>(code));
    r.codes[0] = code;
    r.task_pending = true;
  } else if (code >= 160 && code <= 244) {
    if (line_in_effect(r)) queue_task(w, 2);
    queue_task(w, static_cast<std::uint8_t>(code));
    r.task_pending = true;
  }
}

void run_tasks(world::World& w) {
  first_use(w);
  Requests& r = req(w);
  voice::take_table(w);
  // voice_clock keeps its old value for the steps below and takes this one near the end of the
  // call.
  const std::uint32_t now = r.voice_clock + r.display_ticks;
  // Taken before the step, so a call whose task empties the queue does not count as idle.
  const bool idle = r.queue.empty();
  if (idle) {
    r.head_kind = 0;
  } else {
    const std::uint8_t kind = r.queue.front();
    r.head_kind = kind;
    if (kind == 1) {
      voice::start_step(w, now);
    } else if (kind == 2) {
      voice::stop_step(w);
    } else if (kind == 6) {
      voice_line_seek_step(w);
    } else if (kind == 7) {
      r.current_song = r.pending_song;
      r.pending_song = 0;
      r.fade_mode = 0;
      auto& songs = w.song_player.songs;
      if (!songs.states.empty() && songs.states[0].bank_slot != -1) songs.start(0);
      r.music_target = r.music_level = 40;
      // 5 / 16 equals 40 / 128, so this agrees with what music_level works out for level 40.
      const auto v = static_cast<std::uint8_t>((w.sound.music * 5) >> 4);
      songs.set_volume(v, v);
      pop(r);
    } else if (kind == 8) {
      // Lowers the music by 4 per call and keeps the front until it stops, so later tasks wait;
      // from level 40 that takes ten calls.
      if (r.music_level > 4) {
        r.music_level = static_cast<std::int16_t>(r.music_level - 4);
      } else {
        r.music_level = 0;
        music::stop_now(w, mixer_of(w));
        pop(r);
      }
      // music_level runs later in this same call and would raise the level again if the target
      // stayed higher.
      r.music_target = r.music_level;
      const auto v = static_cast<std::uint8_t>((r.music_level * w.sound.music) >> 7);
      w.song_player.songs.set_volume(v, v);
    } else if (kind >= 32 && kind <= 159) {
      song_task(w, kind);
    } else if (kind >= 160) {
      bank_task(w, kind);
    } else {
      // Kinds without a step are dropped so that they cannot block the queue.
      pop(r);
    }
  }
  voice::clock_step(w, now, idle);
  music_level(w);
  hold_level(w);
  r.voice_clock = now;
  voice::stream_level(w);
}

void voice_line_seek_step(world::World& w) { voice::seek_step(w); }

}  // namespace game::sound::requests::tasks

namespace game::sound::requests::music {

// Both ways out clear fade_mode and current_song, which ends a fade and lets the same song be
// asked for again. In state 0 the track reset and the silencing are skipped.
void stop_now(world::World& world, engine::mixer::Mixer* mixer) {
  auto& songs = world.song_player.songs;
  auto& r = world.sound.requests;
  auto& s = songs.first();
  s.level_left = s.level_right = 0;
  if (s.state != 2) s.changed = true;
  if (s.state == 0) {
    r.fade_mode = 0;
    r.current_song = 0;
    return;
  }
  // A song with a bank slot gets its levels put back to 127 after the cut to 0 above; without one
  // they stay at 0.
  if (s.bank_slot != -1) {
    s.reset_tracks();
    s.main_volume = 127;
    s.changed = false;
    s.level_left = s.level_right = 127;
    s.state = 2;
  }
  notes::notes::silence_song(world, mixer, 0);
  r.fade_mode = 0;
  r.current_song = 0;
}

}  // namespace game::sound::requests::music
