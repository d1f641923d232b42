#pragma once
// The mixer: the one channel through which the game tells the sound renderer
// what to play. The game thread appends timed commands; once per game step
// the play step closes the step (`Mixer::end_step`), which hands the step's
// commands, sorted by time, on to the step preparation. The mixer also keeps
// the shared tables of sound data that commands point into, and a model of
// every started voice so that the game can ask whether a voice still sounds
// without waiting for the audio side.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::mixer {

// Ticks of 1/44100 s from the start of the game step the command was sent in.
using When = std::uint32_t;
// A playing id: voices and streams count up separately, ids are never reused.
using VoiceId = std::uint64_t;

inline constexpr double WHEN_RATE = 44100.0;
// The console's field period: one game step.
inline constexpr double STEP_SECONDS = 0.016717562;
inline constexpr std::uint64_t STEP_NANOSECONDS = 16'717'562;

// One segment of a tone's envelope. Also a record type (bank tones and song
// envelope changes store it).
struct EnvelopeSegment {
  bool exponential = false;
  bool rising = false;
  float time = 0.0f;      // seconds the segment takes; +infinity never ends
  float to_level = 0.0f;  // level at which it ends, 0..1
  float floor = 0.0f;     // offset r of an exponential fall's curve, else 0

  static constexpr std::string_view type_name = "engine::mixer::EnvelopeSegment";
  template <typename V>
  void visit(V& v) {
    field(v, "exponential", exponential);
    field(v, "rising", rising);
    field(v, "time", time);
    field(v, "to_level", to_level);
    field(v, "floor", floor);
  }
  bool operator==(const EnvelopeSegment&) const = default;
};

// The four segments of a tone's envelope.
struct Envelope {
  EnvelopeSegment attack;
  EnvelopeSegment decay;
  EnvelopeSegment sustain;
  EnvelopeSegment release;

  static constexpr std::string_view type_name = "engine::mixer::Envelope";
  template <typename V>
  void visit(V& v) {
    field(v, "attack", attack);
    field(v, "decay", decay);
    field(v, "sustain", sustain);
    field(v, "release", release);
  }
  bool operator==(const Envelope&) const = default;

  // Attack, decay and sustain in a row, as the walk takes them while held.
  std::array<EnvelopeSegment, 3> held() const { return {attack, decay, sustain}; }
};

// A tone's sustain phase both ways: as it would run upward and downward, and
// which of the two the tone itself asks for. Stored in bank tones.
struct SustainPair {
  EnvelopeSegment rising;
  EnvelopeSegment falling;
  bool goes_down = false;

  static constexpr std::string_view type_name = "engine::mixer::SustainPair";
  template <typename V>
  void visit(V& v) {
    field(v, "rising", rising);
    field(v, "falling", falling);
    field(v, "goes_down", goes_down);
  }
  bool operator==(const SustainPair&) const = default;
};

// The level after `seconds`, starting at `level` at the start of the first of
// the given consecutive segments (one to three of them). A segment with time
// <= 0 jumps to its target at once; one with infinite (or NaN) time holds.
double walk(std::span<const EnvelopeSegment> segments, double level, double seconds);

// A walk's course from one starting level: each segment's starting level
// and the seconds it needs, which do not depend on how far the walk goes.
// Walking a plan gives exactly what `walk` gives, without working out the
// segments passed over again (the renderer walks every 16 frames).
struct WalkPlan {
  std::array<double, 3> from{};
  std::array<double, 3> needed{};
  std::size_t count = 0;
  double end = 0.0;  // the level after the last segment
};
WalkPlan plan(std::span<const EnvelopeSegment> segments, double level);
double walk(const WalkPlan& plan, std::span<const EnvelopeSegment> segments, double seconds);

// The level of an envelope `seconds` after key-on, released after `held`
// seconds when `released` (the walk the model and the renderer share).
double level_at(const Envelope& envelope, bool released, double held, double seconds);

// One all-pass stage of the reverb.
struct Diffuser {
  std::array<std::uint32_t, 2> to{};  // per side, where the stage writes
  std::uint32_t span = 0;             // the delay
  float gain = 0.0f;

  static constexpr std::string_view type_name = "engine::mixer::Diffuser";
  template <typename V>
  void visit(V& v) {
    field(v, "to", to);
    field(v, "span", span);
    field(v, "gain", gain);
  }
  bool operator==(const Diffuser&) const = default;
};

// The reverb program's parameters (a record type). Addresses are cells
// relative to the moving work position, taken modulo `memory`. Equality is
// field by field with ordinary float equality, so a NaN never matches.
struct ReverbSettings {
  std::uint32_t memory = 0;  // work memory in cells; 0 disables the network
  std::array<float, 2> input{};
  float reflection = 0.0f;
  float smoothing = 0.0f;
  std::array<std::uint32_t, 2> own_from{};
  std::array<std::uint32_t, 2> own_to{};
  std::array<std::uint32_t, 2> cross_from{};
  std::array<std::uint32_t, 2> cross_to{};
  std::array<std::array<std::uint32_t, 4>, 2> echoes{};
  std::array<float, 4> echo_gains{};
  std::array<Diffuser, 2> diffusers{};

  static constexpr std::string_view type_name = "engine::mixer::ReverbSettings";
  template <typename V>
  void visit(V& v) {
    field(v, "memory", memory);
    field(v, "input", input);
    field(v, "reflection", reflection);
    field(v, "smoothing", smoothing);
    field(v, "own_from", own_from);
    field(v, "own_to", own_to);
    field(v, "cross_from", cross_from);
    field(v, "cross_to", cross_to);
    field(v, "echoes", echoes);
    field(v, "echo_gains", echo_gains);
    field(v, "diffusers", diffusers);
  }
  bool operator==(const ReverbSettings&) const = default;
};

// A bank sample: mono signed 16-bit values at `rate`.
struct Pcm {
  std::optional<std::uint64_t> loop;  // loop start frame, when it loops
  std::vector<std::int16_t> pcm;
  std::uint32_t rate = 0;
};

// A long stream (a voice line, a movie's sound): left and right interleaved
// when stereo.
struct Stream {
  std::vector<std::int16_t> pcm;
  std::uint32_t rate = 0;
  bool stereo = false;

  std::uint64_t frames() const { return stereo ? pcm.size() / 2 : pcm.size(); }
};

// A table only ever appended to, read from several threads: a command's id
// indexes it.
template <typename T>
class Table {
 public:
  // A new reference to entry `id`, or none past the end or for an empty entry.
  std::shared_ptr<const T> get(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    if (id >= entries_.size()) return nullptr;
    return entries_[id];
  }
  // Appends an entry and answers its id.
  std::uint32_t add(T value) {
    auto entry = std::make_shared<const T>(std::move(value));
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    return static_cast<std::uint32_t>(entries_.size() - 1);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const T>> entries_;
};

// The sample table and the stream table.
using Samples = Table<Pcm>;
using Streams = Table<Stream>;

// What a voice plays.
struct Sound {
  std::uint8_t loop_kind = 0;  // 0 plays once, 1 loops
  std::uint64_t loop_start = 0;
  std::uint32_t sample = 0;
};

// The commands. Each carries its kind number, part of the contract with the
// game side; kind 6 is unassigned. Levels are linear gains, pitch a rate ratio.
struct StartVoice {
  static constexpr std::uint8_t kind = 0;
  VoiceId id = 0;
  Sound sound;
  Envelope envelope;
  float pitch = 1.0f;
  float left = 0.0f;
  float right = 0.0f;
  bool reverb = false;
};
struct SetPitch {
  static constexpr std::uint8_t kind = 1;
  VoiceId id = 0;
  float pitch = 1.0f;
};
struct SetLevels {
  static constexpr std::uint8_t kind = 2;
  VoiceId id = 0;
  float left = 0.0f;
  float right = 0.0f;
};
struct SetReverb {
  static constexpr std::uint8_t kind = 3;
  VoiceId id = 0;
  bool reverb = false;
};
struct Release {
  static constexpr std::uint8_t kind = 4;
  VoiceId id = 0;
};
struct Stop {
  static constexpr std::uint8_t kind = 5;
  VoiceId id = 0;
};
struct Unfaded {
  static constexpr std::uint8_t kind = 7;
  VoiceId id = 0;
};
struct FeedController {
  static constexpr std::uint8_t kind = 8;
  VoiceId id = 0;
  float mono_gain = 0.0f;
  float side_gain = 0.0f;
};
// A 12-byte tone entry of the application's feel table, carried whole.
struct ControllerTone {
  static constexpr std::uint8_t kind = 9;
  std::array<std::uint8_t, 12> entry{};

  std::uint16_t key() const { return static_cast<std::uint16_t>(entry[0] | (entry[1] << 8)); }
  std::uint16_t duration_ms() const { return static_cast<std::uint16_t>(entry[2] | (entry[3] << 8)); }
  std::uint8_t style() const { return entry[10]; }
};
// One motor of a motors change: present, its two strengths, and timing that
// passes through to the mark untouched.
struct MotorSetting {
  std::uint8_t present = 0;
  std::array<std::uint8_t, 3> unused{};
  std::array<float, 2> strengths{};
  std::array<std::uint8_t, 20> timing{};
};
struct ControllerMotors {
  static constexpr std::uint8_t kind = 10;
  std::array<MotorSetting, 2> motors{};

  // True when a present setting asks either strength of a motor.
  bool any_on() const;
};
static_assert(sizeof(ControllerMotors) == 64, "a motors mark is 64 bytes");
struct SetReverbSettings {
  static constexpr std::uint8_t kind = 11;
  ReverbSettings settings;
  float depth_left = 0.0f;
  float depth_right = 0.0f;
};
struct MasterLevel {
  static constexpr std::uint8_t kind = 12;
  float level = 1.0f;
};
struct SetMono {
  static constexpr std::uint8_t kind = 13;
  bool mono = false;
};
struct StartStream {
  static constexpr std::uint8_t kind = 14;
  std::uint32_t stream = 0;
  float left = 0.0f;
  float right = 0.0f;
  VoiceId id = 0;
  std::uint64_t start = 0;
};
struct SetStreamLevels {
  static constexpr std::uint8_t kind = 15;
  VoiceId id = 0;
  float left = 0.0f;
  float right = 0.0f;
};
struct StopStream {
  static constexpr std::uint8_t kind = 16;
  VoiceId id = 0;
};

using Command = std::variant<StartVoice, SetPitch, SetLevels, SetReverb, Release, Stop, Unfaded, FeedController,
                             ControllerTone, ControllerMotors, SetReverbSettings, MasterLevel, SetMono, StartStream,
                             SetStreamLevels, StopStream>;

// The kind number of a command.
std::uint8_t kind_of(const Command& command);

// One pending command and its time.
struct Timed {
  Command command;
  When when = 0;
};

// The commands of one game step in ascending When (equal When keeps the
// sending order), and the step's index (0 for the first step closed).
struct StepCommands {
  std::vector<Timed> commands;
  std::uint64_t step = 0;
};

// The envelope level of a modelled voice (0..1).
struct VoiceState {
  float level = 0.0f;
};

// The game side's prediction of one started voice.
struct Model {
  bool released = false;
  double held = 0.0;  // seconds from start to release
  bool ends = false;  // plays once
  double length = 0.0;
  Envelope envelope;
  double start = 0.0;
  double rate = 0.0;
  double pitch = 1.0;
  double position = 0.0;
  double last = 0.0;
  bool stopped = false;
};

struct Inner {
  std::vector<Timed> pending;
  std::uint64_t steps = 0;
  std::uint64_t next_voice = 0;
  std::uint64_t next_stream = 0;
  std::map<VoiceId, Model> models;
  std::map<VoiceId, VoiceState> levels;
  std::map<VoiceId, VoiceState> started;
};

class Mixer {
 public:
  explicit Mixer(double step_seconds = STEP_SECONDS);

  // Appends a command to the current step. Never waits on the audio side.
  void send(Command command, When when);

  // Starts a voice: takes the next voice id, marks it started with its level
  // at key-on, and appends the StartVoice (whose id is filled in here).
  VoiceId start_voice(StartVoice start, When when);

  // Starts a stream at its frame `start`, at the start of the step.
  VoiceId start_stream(std::uint32_t stream, std::uint64_t start, float left, float right);

  // True while the model says the voice still sounds. Streams never are.
  bool playing(VoiceId id) const;

  // Closes the current game step: sorts its commands, advances the models
  // to the step's end and answers the commands.
  StepCommands end_step();

  double step_seconds() const { return step_seconds_; }

  Samples samples;
  Streams streams;

 private:
  double step_seconds_;
  // A C++ mutex is never left unusable by a failing holder (the guard
  // unlocks on unwinding), so there is nothing to take over.
  mutable std::mutex mutex_;
  Inner inner_;
};

}  // namespace engine::mixer
