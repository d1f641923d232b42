/*
 * Plays one movie across many steps, with all its state in world.movie. play_movie calls begin,
 * which asks for the record and starts the thread that decodes pictures; after that own_frame must
 * be called once a step to advance it. own_frame first waits for the file queue and the record,
 * then starts the clock and chooses frames by elapsed ticks, so late steps drop pictures instead
 * of slowing the movie. The phase goes from RUNNING to HOLDING to ENDING, and finish then sets the
 * flag that the next play_movie call consumes.
 */
#include "game/src/screens/movie.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include <zstd.h>

#include "engine/core/src/log.hpp"
#include "engine/core/src/mixer.hpp"
#include "game/src/files.hpp"
#include "game/src/screens/skip_counter.hpp"
#include "game/src/step.hpp"
#include "game/src/world.hpp"

namespace game::screens::movie {

namespace {

using engine::draw2d::Draw;
using engine::draw2d::Kind;
using records::movies::MovieRecord;

constexpr std::uint32_t CANVAS_WIDTH = 320;
constexpr std::uint32_t CANVAS_HEIGHT = 224;
// Must not be zero, since unpack grows its buffer by doubling.
constexpr std::size_t SMALLEST_BUFFER = 8;
// Caps only the first allocation, 32 MiB, because the declared size is read from the data itself;
// a larger picture still unpacks by growth.
constexpr std::size_t LARGEST_START = 32u << 20;
// The skip chords, in the pad's bit order: Start alone over a held 0x9008,
// or any new press completing exactly 0x0F09.
constexpr std::uint32_t START = 0x0008;
constexpr std::uint32_t START_CHORD = 0x9008;
constexpr std::uint32_t FULL_CHORD = 0x0F09;
constexpr std::size_t SKIP_CONTROL = 2;

// Saturates instead of wrapping; a wrapped tick count would jump back to an early frame.
std::uint32_t clamp32(std::uint64_t v) {
  return v > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(v);
}

std::uint32_t held_of(const world::World& world) { return world.pads.empty() ? 0 : world.pads[0].held; }

// Unpacks one whole zstd stream; the buffer starts at the declared size
// (within bounds) and grows as needed.
engine::Result<std::vector<std::uint8_t>> unpack(const std::vector<std::uint8_t>& packed) {
  const unsigned long long declared = ZSTD_getFrameContentSize(packed.data(), packed.size());
  std::size_t room = SMALLEST_BUFFER;
  if (declared != ZSTD_CONTENTSIZE_ERROR && declared != ZSTD_CONTENTSIZE_UNKNOWN)
    room = static_cast<std::size_t>(std::clamp<unsigned long long>(declared, SMALLEST_BUFFER, LARGEST_START));
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!context) return engine::fail("no zstd context");
  std::vector<std::uint8_t> out(room);
  ZSTD_inBuffer in{packed.data(), packed.size(), 0};
  std::size_t filled = 0;
  for (;;) {
    // Doubling before the call means the decoder always has room to write, so a full buffer is
    // never mistaken for a stalled stream.
    if (filled == out.size()) out.resize(out.size() * 2);
    ZSTD_outBuffer o{out.data() + filled, out.size() - filled, 0};
    const std::size_t left = ZSTD_decompressStream(context.get(), &o, &in);
    if (ZSTD_isError(left)) return engine::fail("{}", ZSTD_getErrorName(left));
    filled += o.pos;
    // Zero means a frame is complete and flushed. Input may still follow, as a stream can hold
    // several frames, so both conditions are needed.
    if (left == 0 && in.pos == in.size) break;
    // All input is used and the decoder left room unfilled, yet the frame is not complete: more
    // output cannot come. With the output full instead, the loop goes round again, as bytes may
    // still be held back.
    if (in.pos == in.size && o.pos < o.size) return engine::fail("the stream ends early");
  }
  out.resize(filled);
  return out;
}

// Stops the movie's sound when there is one and a mixer to tell.
void stop_sound(Movie& movie, engine::mixer::Mixer* mixer) {
  // The playing number is dropped even without a mixer, so a second call sends nothing.
  if (mixer && movie.sound) mixer->send(engine::mixer::StopStream{*movie.sound}, 0);
  movie.sound.reset();
}

void fill_black(engine::draw2d::Canvas& canvas) {
  Draw d;
  d.kind = Kind::Rectangle;
  d.colour = {0, 0, 0};
  d.rect = {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)};
  d.order = 65535;
  d.tag = 7;
  canvas.draws.push_back(d);
}

void draw_picture(const Movie& movie, engine::draw2d::Canvas& canvas) {
  if (!movie.texture || !movie.record || !movie.shown || *movie.shown >= movie.record->frames.size()) return;
  const auto& frame = movie.record->frames[*movie.shown];
  const float w = frame.width;
  const float h = frame.height;
  // Centres the picture vertically only; x starts at 0. A height of 160 gives a top of 32, and 240
  // gives -8, cutting both edges evenly.
  const float top = static_cast<float>((static_cast<std::int32_t>(CANVAS_HEIGHT) - frame.height) / 2);
  Draw d;
  d.kind = Kind::Picture;
  d.texture = *movie.texture;
  d.tint = {1, 1, 1};
  d.source = {0, 0, frame.width, frame.height};
  d.quad = true;
  d.corners = {{{0, top}, {w, top}, {0, top + h}, {w, top + h}}};
  d.order = 16;
  d.tag = 1;
  canvas.draws.push_back(d);
}

// The clock starts: the sound goes to the mixer (once per movie name).
void start_clock(world::World& world, StepIo& io) {
  Movie& m = world.movie;
  // The sound is moved out so the record, kept for the whole movie, does not hold the samples too.
  records::streams::StreamRecord sound = std::move(m.record->sound);
  m.record->sound = {};
  m.waiting = false;
  m.clock_running = true;
  m.start = world.clock.frame_sum;
  m.elapsed = 0;
  // Without a mixer the clock already runs, so the pictures play silently.
  if (!io.sound) return;
  // A movie played before reuses its stream by name instead of adding the same samples again.
  std::optional<std::uint32_t> id;
  for (const auto& [name, stream] : m.sound_streams)
    if (name == m.name) id = stream;
  if (!id && sound.frames() > 0) {
    engine::mixer::Stream stream;
    stream.rate = sound.rate;
    stream.stereo = sound.stereo;
    const std::size_t values = sound.frames() * (sound.stereo ? 2 : 1);
    stream.pcm.resize(values);
    // Samples are stored as byte pairs, low byte first: 0x34, 0x12 becomes 0x1234.
    for (std::size_t i = 0; i < values; ++i)
      stream.pcm[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(sound.pcm[2 * i] | (sound.pcm[2 * i + 1] << 8)));
    id = io.sound->streams.add(std::move(stream));
    m.sound_streams.emplace_back(m.name, *id);
  }
  if (!id) return;
  const float v = world.sound.voices.mono ? MONO_LEVEL : STEREO_LEVEL;
  m.sound = io.sound->start_stream(*id, 0, v, v);
}

// Fetches the wanted picture from the channel, at most a second's wait.
void fetch(Movie& m, engine::draw2d::Textures& textures) {
  if (!m.wanted || m.wanted == m.shown) return;
  const std::uint64_t want = *m.wanted;
  // Marked before the attempt, so a picture that fails is tried once and not waited for again on
  // every step.
  m.shown = want;
  const auto& frame = m.record->frames[want];
  bool taken = false;
  // Pictures come in order and cannot be fetched again, so a wanted index already passed is not
  // waited for.
  if (m.pictures && !m.stream_ended && m.next_picture <= want) {
    // One deadline serves the whole loop: however many old pictures are discarded, the step waits
    // a second at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
      auto message = m.pictures->recv_until(deadline);
      if (!message) {
        // A timeout alone leaves the stream open for later frames; only a finished channel stops
        // further attempts.
        if (m.pictures->finished()) m.stream_ended = true;
        break;
      }
      m.next_picture = std::uint64_t{message->first} + 1;
      // Catching up: with 5 wanted and 3 next, messages 3 and 4 are received and thrown away.
      if (message->first < want) continue;
      if (message->first > want) break;
      if (!message->second) break;
      auto& texels = *message->second;
      const std::uint64_t expected = std::uint64_t{frame.width} * frame.height;
      // Four bytes make a texel. A count that disagrees with the record's size is refused before
      // the current texture is touched.
      if (texels.size() / 4 != expected) {
        engine::log::line("movie", "{} frame {}: {} texels, not {}: not shown", m.name, frame.number,
                          texels.size() / 4, expected);
        return;
      }
      // The old texture goes only once its replacement is in hand.
      if (m.texture) textures.remove(*m.texture);
      m.texture = textures.add(std::move(texels), frame.width, frame.height);
      taken = true;
      break;
    }
  }
  if (!taken) engine::log::line("movie", "{} frame {}: no picture: not shown", m.name, frame.number);
}

// The skip inputs of this step.
bool skipped(const world::World& world, std::uint32_t held, std::uint32_t pressed) {
  // The player's own skip control works in every state; the chords below are barred in some states
  // and steps.
  if ((pressed & world.options.controls[SKIP_CONTROL]) != 0) return true;
  const auto state = static_cast<std::uint8_t>(world.game_state);
  if (state < 5 || state == 7) return false;
  if (state == 16 && (world.steps[0] == 2 || world.steps[0] == 3)) return false;
  if (state == 8 && world.steps[0] == 4) return false;
  // Both chords need an exact match of the held buttons. With 0x9000 held, adding Start gives held
  // 0x9008 and pressed 0x0008, which skips; Start first and 0x9000 after it does not, as Start is
  // then no new press.
  return (held == START_CHORD && (pressed & START) != 0) || (held == FULL_CHORD && pressed != 0);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> texels_of(std::string_view movie, records::movies::MoviePicture&& picture) {
  auto rgb = unpack(picture.rgb);
  if (!rgb) {
    engine::log::line("movie", "{}: a picture: {}: not shown", movie, rgb.error());
    return std::nullopt;
  }
  // Three bytes become four with full alpha: 6 bytes give 2 pixels and 8 bytes out. An incomplete
  // last pixel is dropped.
  const std::size_t pixels = rgb->size() / 3;
  std::vector<std::uint8_t> out(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    out[4 * i] = (*rgb)[3 * i];
    out[4 * i + 1] = (*rgb)[3 * i + 1];
    out[4 * i + 2] = (*rgb)[3 * i + 2];
    out[4 * i + 3] = 255;
  }
  return out;
}

void begin(world::World& world, StepIo& io, std::string_view name) {
  io.canvas.width = CANVAS_WIDTH;
  io.canvas.height = CANVAS_HEIGHT;
  world.screen_width = CANVAS_WIDTH;
  world.screen_height = CANVAS_HEIGHT;
  // The clamp is written back to the options themselves, not just to the offsets taken from them.
  world.options.screen_x = std::clamp<std::int8_t>(world.options.screen_x, -11, 11);
  world.options.screen_y = std::clamp<std::int8_t>(world.options.screen_y, -8, 8);
  world.offset_x = world.options.screen_x;
  world.offset_y = world.options.screen_y;

  const engine::loads::LoadId request = io.loads.request<MovieRecord>(fmt::format("movies/{}", name));
  auto [sender, receiver] = engine::channel::make<Message>(AHEAD);
  // The stream thread's functions need their own copy of the name, as the view's text may be gone
  // when they run.
  const std::string movie(name);
  engine::loads::Loads::stream<records::movies::MoviePicture, std::vector<std::uint8_t>>(
      io.loads.data_folder(), "movie_pictures",
      [movie](std::uint32_t n) { return records::movies::MoviePicture::name(movie, n); },
      [movie](records::movies::MoviePicture&& p) { return texels_of(movie, std::move(p)); }, std::move(sender));

  Movie& m = world.movie;
  m.record_request = request;
  m.record.reset();
  m.chosen.reset();
  m.wanted.reset();
  m.shown.reset();
  m.sound.reset();
  m.pictures = std::make_shared<engine::channel::Receiver<Message>>(std::move(receiver));
  m.next_picture = 0;
  m.stream_ended = false;
  // The handle is only forgotten here, not removed from the textures, so an earlier movie must
  // have gone through finish first.
  m.texture.reset();
  m.phase = RUNNING;
  m.name = movie;
  m.start = 0;
  m.last_number = 0;
  m.elapsed = 0;
  // Buttons already held at the start do not count as new presses, so they cannot skip the movie.
  m.previous_buttons = held_of(world);
  m.playing = true;
  m.finished = false;
  m.waiting = true;
  m.clock_running = false;
  m.start_step = 0;
}

bool play_movie(world::World& world, StepIo& io, std::string_view name) {
  Movie& m = world.movie;
  // Tested before playing, and cleared at once: the end is reported a single time, and the call
  // after that starts the movie anew.
  if (m.finished) {
    m.finished = false;
    return true;
  }
  if (m.playing) return false;
  // The first own_frame follows in the same step, so the canvas is black from the start.
  begin(world, io, name);
  if (own_frame(world, io, {})) {
    m.finished = false;
    return true;
  }
  return false;
}

bool own_frame(world::World& world, StepIo& io, std::span<const input::PadReading> pads) {
  Movie& m = world.movie;
  // Comes before every early return, so steps with no picture show black.
  fill_black(io.canvas);
  if (m.clock_running) m.elapsed = clamp32(world.clock.frame_sum >= m.start ? world.clock.frame_sum - m.start : 0);

  if (m.phase == RUNNING && !m.clock_running) {
    // Four calls at least pass here before the record is looked at: 0 to 1, 1 to 2 once the file
    // queue is empty, then 2 to 3 and 3 to 4.
    switch (m.start_step) {
      case 0:
      case 2:
      case 3: ++m.start_step; return false;
      case 1:
        if (files::wait_until_empty(world.files, io.loads, io.textures)) m.start_step = 2;
        return false;
      default: break;
    }
    if (m.record_request) {
      io.loads.in_now();
      if (!io.loads.is_done(*m.record_request)) return false;
      auto taken = io.loads.take<MovieRecord>(*m.record_request);
      m.record_request.reset();
      // A failed load becomes an empty record, which ends the movie below instead of leaving it
      // waiting for ever.
      m.record = std::make_shared<MovieRecord>(taken ? std::move(*taken) : MovieRecord{});
    }
    if (!m.record) return false;
    // Control falls through to the frame choice with elapsed at 0, so a frame due at tick 0 is
    // chosen in this same step.
    start_clock(world, io);
  } else if (m.phase == ENDING) {
    finish(m, io.textures, io.sound);
    return true;
  } else if (m.phase == HOLDING) {
    // The clock keeps running while holding. The texture goes one step before finish, which leaves
    // a black step between.
    if (m.elapsed > m.end_tick) {
      if (m.texture) io.textures.remove(*m.texture);
      m.texture.reset();
      m.shown.reset();
      m.phase = ENDING;
      return false;
    }
    draw_picture(m, io.canvas);
    return false;
  }

  // Running: the frame whose tick has come.
  if (!m.record || m.record->frames.empty()) {
    finish(m, io.textures, io.sound);
    return true;
  }
  const auto& frames = m.record->frames;
  // Counts the frames already due, which relies on show never decreasing. With shows 0, 4 and 8
  // and elapsed 5, n is 2 and frame 1 is chosen.
  const auto n = static_cast<std::uint64_t>(
      std::partition_point(frames.begin(), frames.end(), [&](const auto& f) { return f.show <= m.elapsed; }) -
      frames.begin());
  bool at_end = false;
  if (n > 0 && m.chosen != n - 1) {
    m.chosen = n - 1;
    m.last_number = frames[n - 1].number;
    // The last frame only marks the end: its picture is never wanted, and the one before it stays
    // up during the hold. In the example above, elapsed 8 gives n = 3 and at_end.
    if (n < frames.size()) {
      m.wanted = n - 1;
    } else {
      at_end = true;
    }
  }
  fetch(m, io.textures);
  draw_picture(m, io.canvas);

  input::read(world, pads);
  skip_counter::raise();
  const std::uint32_t held = held_of(world);
  // Only buttons down now and up in the previous reading count as pressed.
  const std::uint32_t pressed = held & ~m.previous_buttons;
  m.previous_buttons = held;
  // The end is tested before the skip, so a press in the same step does not cut the record's hold
  // short.
  if (at_end) {
    stop_sound(m, io.sound);
    m.phase = HOLDING;
    // Added in 64 bits and then clamped, so a large hold cannot wrap to a tick already past.
    m.end_tick = clamp32(std::uint64_t{m.elapsed} + m.record->hold);
  } else if (skipped(world, held, pressed)) {
    stop_sound(m, io.sound);
    m.phase = HOLDING;
    // After a skip the hold lasts only until the clock next advances.
    m.end_tick = m.elapsed;
  }
  return false;
}

// sound_streams is deliberately absent from the resets: its ids are looked up again when the same
// movie returns. Calling this with the texture or sound already gone does no harm, as both are
// tested first.
void finish(Movie& m, engine::draw2d::Textures& textures, engine::mixer::Mixer* mixer) {
  stop_sound(m, mixer);
  if (m.texture) textures.remove(*m.texture);
  m.texture.reset();
  m.record_request.reset();
  m.chosen.reset();
  m.wanted.reset();
  m.shown.reset();
  m.pictures.reset();
  m.record.reset();
  m.phase = RUNNING;
  m.start = 0;
  m.elapsed = 0;
  m.previous_buttons = 0;
  m.playing = false;
  m.finished = true;
  m.waiting = false;
  m.clock_running = false;
  m.start_step = 0;
}

}  // namespace game::screens::movie
