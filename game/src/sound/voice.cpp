/*
 * Plays voice lines through queued sound tasks that advance a little on each run. request_line()
 * queues a stop and then a start; start_step(), stop_step() and seek_step() each keep a step word
 * in the shared sound requests and pop the queue's front when finished. A start or seek first asks
 * for the stream record, then waits on stream_ready() before going on. clock_step() queues the
 * stop of a line that has run past its length, and stream_level() passes level changes on to the
 * mixer.
 */
#include "game/src/sound/voice.hpp"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <system_error>

#include "engine/core/src/log.hpp"
#include "engine/core/src/named.hpp"
#include "game/src/sound/requests/tasks.hpp"
#include "game/src/world.hpp"

namespace game::sound::voice {

namespace {

using records::streams::StreamRecord;
using records::streams::VoiceLines;

// Null covers three cases: no table yet, a number past its end, and an entry that names no stream.
const records::streams::VoiceLine* line_of(const Requests& r, std::uint16_t n) {
  if (!r.lines || n >= r.lines->lines.size() || r.lines->lines[n].stream.empty()) return nullptr;
  return &r.lines->lines[n];
}

// Level 128 is a factor of 1 before the mono or stereo scale: level 84 gives 0.65625, then about
// 0.651 in stereo and 0.810 in mono.
float stream_gain(const world::World& w, std::int32_t level) {
  return static_cast<float>(static_cast<std::int16_t>(level)) / 128.0f *
         (w.sound.voices.mono ? 1.234375f : 0.9921875f);
}

std::int16_t start_level(const world::World& w, std::uint16_t n) {
  switch (n) {
    case 53: case 56: case 596: case 597: case 598: case 600: case 602: case 606: case 612: case 614: case 620:
    case 657:
      // The product is taken before the shift: effects 64 gives 84 * 64 >> 7 = 42, and 128 gives
      // the full 84.
      return static_cast<std::int16_t>(84 * w.sound.effects >> 7);
    case 723: case 725: return 50;
    case 724: return 40;
    default: return 84;
  }
}

std::string stream_name(std::string_view stream) { return fmt::format("streams/{}", stream); }

bool loaded(const Requests& r, std::string_view stream) {
  return std::any_of(r.streams.begin(), r.streams.end(), [&](const auto& s) { return s.first == stream; });
}

// A wait that a line which cannot play did not hold: said once a request.
void not_waited_for(world::World& w) {
  Requests& r = w.sound.requests;
  if (r.unplayable == 0) return;
  engine::log::line("sound", "voice line {} cannot play: not waited for", 4096u + r.unplayable);
  r.unplayable = 0;
}

}  // namespace

bool can_play(const world::World& w, std::uint16_t n) {
  const Links& links = w.sound.links;
  const Requests& r = w.sound.requests;
  // The mask lets a sound number through as its line: 4096 + 53 becomes 53.
  const auto* line = line_of(r, n & 0xFFF);
  if (!line || !links.mixer || !links.heard || !links.loads) return false;
  if (loaded(r, line->stream)) return true;
  // Its record is looked for now, so that a missing one holds nothing.
  const auto file = engine::named::file_of(links.loads->data_folder(), stream_name(line->stream));
  // With an error code the file check answers false on failure instead of throwing.
  std::error_code error;
  return file && std::filesystem::is_regular_file(*file, error);
}

// Task 1 leaves the queue only when start_step() finishes, so its absence means that the start is
// over, whether or not the line sounded.
bool begun(world::World& w) {
  const auto& q = w.sound.requests.queue;
  if (std::find(q.begin(), q.end(), std::uint8_t{1}) != q.end()) return false;
  not_waited_for(w);
  return true;
}

bool playing(world::World& w) {
  if (w.sound.requests.line_in_effect != 0) return true;
  not_waited_for(w);
  return false;
}

bool pending(world::World& w) {
  if (w.sound.tasks_pending()) return true;
  not_waited_for(w);
  return false;
}

void ask_table(world::World& w) {
  Requests& r = w.sound.requests;
  // An empty table counts as none, so it is asked for again; a load already under way is not
  // doubled.
  if ((r.lines && !r.lines->lines.empty()) || r.lines_load || !w.sound.links.loads) return;
  r.lines_load = w.sound.links.loads->request<VoiceLines>(records::streams::VOICE_LINES);
}

void take_table(world::World& w) {
  Requests& r = w.sound.requests;
  auto* loads = w.sound.links.loads;
  if (!r.lines_load || !loads || !loads->is_done(*r.lines_load)) return;
  if (auto table = loads->take<VoiceLines>(*r.lines_load)) r.lines = std::move(*table);
  // Dropped even when the take gave nothing, which lets ask_table() try again.
  r.lines_load.reset();
}

void ask_stream(world::World& w, std::uint16_t n) {
  Requests& r = w.sound.requests;
  const auto* line = line_of(r, n);
  if (!line || !w.sound.links.loads || loaded(r, line->stream)) return;
  r.stream_load = w.sound.links.loads->request<StreamRecord>(stream_name(line->stream));
  // The name is kept beside the load because stream_ready() files the finished stream under it,
  // and loaded() searches by that name.
  r.stream_load_name = line->stream;
}

// True means that nothing is left to wait for, not that the stream exists: a failed load also
// answers true. Callers that need the sound must check loaded() afterwards, as start_step() does.
bool stream_ready(world::World& w) {
  Requests& r = w.sound.requests;
  auto* loads = w.sound.links.loads;
  if (!r.stream_load) return true;
  if (!loads || !loads->is_done(*r.stream_load)) return false;
  auto record = loads->take<StreamRecord>(*r.stream_load);
  r.stream_load.reset();
  if (record && w.sound.links.mixer) {
    engine::mixer::Stream stream;
    stream.rate = record->rate;
    stream.stereo = record->stereo;
    // Two bytes make one sample, low byte first: 0x34, 0x12 becomes 0x1234. An odd last byte is
    // left out.
    stream.pcm.resize(record->pcm.size() / 2);
    for (std::size_t i = 0; i < stream.pcm.size(); ++i)
      stream.pcm[i] = static_cast<std::int16_t>(record->pcm[2 * i] | (record->pcm[2 * i + 1] << 8));
    r.streams.emplace_back(r.stream_load_name, w.sound.links.mixer->streams.add(std::move(stream)));
  }
  return true;
}

void start(world::World& w, std::uint16_t n) {
  Requests& r = w.sound.requests;
  auto* mixer = w.sound.links.mixer;
  // The old stream is stopped before the line is looked up, so it ends even if line n has no
  // stream.
  if (r.stream_playing) {
    if (mixer) mixer->send(engine::mixer::StopStream{*r.stream_playing}, w.sound.voices.event_time);
    r.stream_playing.reset();
  }
  const auto* line = line_of(r, n);
  if (!line) return;
  const std::int32_t level = r.sent_line_level * w.sound.master >> 7;
  // Remembered so that stream_level() does not send the same level again right after the start.
  r.last_stream_level = level;
  r.last_stream_mono = w.sound.voices.mono;
  for (const auto& [name, id] : r.streams) {
    if (name != line->stream || !mixer) continue;
    const float gain = stream_gain(w, level);
    r.stream_playing = mixer->start_stream(id, line->from, gain, gain);
    return;
  }
}

// Here n must be the plain line number: can_play() masks it, but it is stored unmasked and later
// used as a table index.
void request_line(world::World& w, std::uint16_t n) {
  Requests& r = w.sound.requests;
  // A line that cannot play asks nothing: no stop, no start, nothing to wait for.
  const bool plays = can_play(w, n);
  r.unplayable = plays ? 0 : n;
  if (!plays) return;
  r.requested_line = n;
  r.line_requested = true;
  r.line_start = r.voice_clock + r.display_ticks;
  r.elapsed = 0;
  // The stop goes in before the start so that an old line fades out first. It zeroes
  // line_in_effect when it ends and start_step() sets it again, so between the two playing()
  // answers false while begun() still reports the start as outstanding.
  requests::tasks::queue_task(w, 2);
  r.line_in_effect = n;
  requests::tasks::queue_task(w, 1);
}

void seek_line(world::World& w, std::uint16_t n) {
  if (!can_play(w, n)) return;  // nothing to prepare
  Requests& r = w.sound.requests;
  r.requested_line = static_cast<std::uint16_t>(n & 0xFFF);
  r.line_requested = true;
  if (r.line_in_effect != 0) requests::tasks::queue_task(w, 2);
  requests::tasks::queue_task(w, 6);
}

namespace {
void pop(Requests& r) {
  if (!r.queue.empty()) r.queue.erase(r.queue.begin());
  // head_kind mirrors the front of the queue, with 0 for an empty one, so both must change
  // together.
  r.head_kind = r.queue.empty() ? 0 : r.queue.front();
}
}  // namespace

void start_step(world::World& w, std::uint32_t now) {
  Requests& r = w.sound.requests;
  // The first run fixes the line and its level and asks for the stream; later runs come back here
  // until the load is done. A request made meanwhile changes requested_line but not line_starting.
  if (r.start_step == 0) {
    if (r.fade_mode == 0) r.music_target = 24;
    r.line_starting = r.requested_line;
    r.line_level = r.sent_line_level = start_level(w, r.line_starting);
    const auto* line = r.lines && r.line_starting < r.lines->lines.size() ? &r.lines->lines[r.line_starting] : nullptr;
    // A margin of 32 ticks is added to the table's length: 200 becomes 232.
    r.line_length = line ? line->length + 32u : 32u;
    ask_stream(w, r.line_starting);
    r.start_step = 1;
    return;
  }
  if (!stream_ready(w)) return;
  // Without its stream record the line ends as it starts.
  const auto* line = line_of(r, r.line_starting);
  const bool sounds = line && w.sound.links.mixer && loaded(r, line->stream);
  r.line_in_effect = sounds ? r.line_starting : 0;
  if (!sounds) r.unplayable = r.line_starting;
  start(w, r.line_starting);
  r.line_requested = false;
  // The clock starts over here so that time spent loading does not count towards the line's
  // length.
  r.line_start = now;
  r.elapsed = 0;
  r.start_step = 0;
  pop(r);
  r.restart_queued = false;
}

void stop_step(world::World& w) {
  Requests& r = w.sound.requests;
  r.stopping = true;
  // Fades by 24 a run, with the sent level one step behind so that it does not go below zero. From
  // 84 the runs send 84, 60, 36 and 12; the last leaves line_level at -12, which moves to step 1.
  // The next run stops the stream, and the one after frees the queue.
  if (r.stop_step == 0) {
    r.sent_line_level = r.line_level;
    r.line_level = static_cast<std::int16_t>(r.line_level - 24);
    if (r.line_level < 2) r.stop_step = 1;
  } else if (r.stop_step == 1) {
    r.line_level = r.sent_line_level = 0;
    if (r.stream_playing) {
      if (auto* m = w.sound.links.mixer) m->send(engine::mixer::StopStream{*r.stream_playing}, w.sound.voices.event_time);
      r.stream_playing.reset();
    }
    r.stop_step = 2;
  } else {
    r.stopping = false;
    r.line_in_effect = 0;
    r.stop_step = 0;
    if (r.fade_mode == 0) r.music_target = 40;
    pop(r);
  }
}

void seek_step(world::World& w) {
  Requests& r = w.sound.requests;
  if (r.seek_step == 0) {
    r.line_sought = r.requested_line;
    // Silences the level, as a seek loads the stream without starting it.
    r.sent_line_level = 0;
    ask_stream(w, r.line_sought);
    r.seek_step = 1;
    return;
  }
  if (!stream_ready(w)) return;
  r.seek_step = 0;
  r.line_requested = false;
  pop(r);
}

void clock_step(world::World& w, std::uint32_t now, bool idle) {
  Requests& r = w.sound.requests;
  // Holds the clock at zero while a seek waits for its load.
  if (r.seek_step != 0) {
    r.line_start = now;
    r.elapsed = 0;
  }
  if (r.line_in_effect != 0) r.elapsed = now - r.line_start;
  if (r.elapsed > r.line_length && idle) {
    // The clock is restarted below either way, so the stop is not queued again on the following
    // runs.
    if (!r.restart_queued) requests::tasks::queue_task(w, 2);
    r.line_start = now;
    r.elapsed = 0;
  }
}

void stream_level(world::World& w) {
  Requests& r = w.sound.requests;
  const std::int32_t v = r.sent_line_level * w.sound.master >> 7;
  // The mono setting is compared too, because stream_gain() gives a different gain for the same
  // level.
  if (v == r.last_stream_level && w.sound.voices.mono == r.last_stream_mono) return;
  r.last_stream_level = v;
  r.last_stream_mono = w.sound.voices.mono;
  if (auto* m = w.sound.links.mixer; m && r.stream_playing) {
    const float gain = stream_gain(w, v);
    m->send(engine::mixer::SetStreamLevels{*r.stream_playing, gain, gain}, w.sound.voices.event_time);
  }
}

}  // namespace game::sound::voice
