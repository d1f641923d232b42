/*
 * Finds and grows the channel and bank records by index, and turns voice commands into mixer
 * messages. Callers fill in a command's voice and values; send stamps the time, logs the command,
 * scales it to the mixer's units and addresses it to the id that the voice's key-on stored.
 */
#include "game/src/sound/notes/voices.hpp"

namespace game::sound::notes::voices {

// Records lie at song * 16 + channel, so song 2, channel 3 is at 35. Making records for a higher
// song can move the list, so references from earlier calls do not outlast that.
Channel& Voices::channel(bool song_voice, std::uint64_t song, std::uint8_t ch) {
  if (!song_voice) return default_channel;
  const std::size_t at = static_cast<std::size_t>(song) * 16 + (ch & 15);
  // A song's sixteen records come together, so a record held while its
  // song's others are made stays in place.
  if (at >= channels.size()) channels.resize((static_cast<std::size_t>(song) + 1) * 16);
  return channels[at];
}

const Channel* Voices::find_channel(bool song_voice, std::uint64_t song, std::uint8_t ch) const {
  if (!song_voice) return &default_channel;
  const std::size_t at = static_cast<std::size_t>(song) * 16 + (ch & 15);
  return at < channels.size() ? &channels[at] : nullptr;
}

void Voices::open_bank(std::size_t slot, Bank bank) {
  if (slot >= banks.size()) banks.resize(slot + 1);
  banks[slot] = std::move(bank);
}

Bank* Voices::bank(std::int64_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= banks.size() || !banks[slot]) return nullptr;
  return &*banks[slot];
}

void send(Voices& voices, engine::mixer::Mixer* mixer, const Command& command, const engine::mixer::Envelope* envelope,
          const BankSound* sound) {
  Command c = command;
  c.when = voices.event_time;
  // Commands dropped here do not reach the log. One that passes both checks is logged even with no
  // mixer or no id, so the log does not depend on sound output.
  if (c.kind == Kind::KeyOn && (!envelope || !sound)) return;
  if (c.voice >= voices.voices.size()) return;
  Voice& voice = voices.voices[c.voice];
  if (voices.log) voices.log->push_back(c);
  if (c.kind == Kind::KeyOn || c.kind == Kind::Pitch) voice.last_pitch = c.pitch;
  // A pitch of 8192 becomes 2.0, twice the sample's rate, and a level of 8192 becomes 0.5.
  constexpr float pitch_unit = 1.0f / 4096.0f, level_unit = 1.0f / 16384.0f;
  namespace m = engine::mixer;
  switch (c.kind) {
    case Kind::KeyOn: {
      if (!mixer) return;
      m::StartVoice start;
      start.sound = m::Sound{sound->loop_kind, sound->loop_start, sound->sample};
      start.envelope = *envelope;
      start.pitch = static_cast<float>(c.pitch) * pitch_unit;
      start.left = static_cast<float>(c.left) * level_unit;
      start.right = static_cast<float>(c.right) * level_unit;
      start.reverb = c.reverb;
      const m::VoiceId id = mixer->start_voice(std::move(start), c.when);
      // The old id is overwritten without a stop, which is why note_on cuts a voice before its
      // key-on. The messages below need the new id, so they follow the start.
      voice.id = id;
      if (voices.feel) mixer->send(m::FeedController{id, voices.feel_pair[0], voices.feel_pair[1]}, c.when);
      if (voices.menu_sound) mixer->send(m::Unfaded{id}, c.when);
      return;
    }
    case Kind::Pitch:
      if (mixer && voice.id) mixer->send(m::SetPitch{*voice.id, static_cast<float>(c.pitch) * pitch_unit}, c.when);
      return;
    case Kind::Levels:
      if (mixer && voice.id)
        mixer->send(m::SetLevels{*voice.id, static_cast<float>(c.left) * level_unit,
                                 static_cast<float>(c.right) * level_unit},
                    c.when);
      return;
    case Kind::Reverb:
      if (mixer && voice.id) mixer->send(m::SetReverb{*voice.id, c.reverb}, c.when);
      return;
    // The id is kept, so the mixer can still be asked whether the voice plays while its release
    // rings out; Stop drops it.
    case Kind::Release:
      if (mixer && voice.id) mixer->send(m::Release{*voice.id}, c.when);
      return;
    case Kind::Stop:
      if (mixer && voice.id) mixer->send(m::Stop{*voice.id}, c.when);
      voice.id.reset();
      return;
  }
}

}  // namespace game::sound::notes::voices
