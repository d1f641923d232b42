// Compiled only by the flag words' refusal check, never linked into a
// program: each QM_REFUSED_* case is a misuse of the World's flag words that
// must not compile; with none of them defined it must.
#include "game/src/flag_words.hpp"

namespace fw = game::flag_words;

int main() {
  fw::PlayFlags play;
  fw::FrameFlags frame;
  fw::RunFlags run;
#if defined(QM_REFUSED_OTHER_WORD)
  // A scene's borders bit set in the per-pass word, where no reader of it looks.
  frame.set(fw::play::BORDERS_KEEP_CAMERA);
#elif defined(QM_REFUSED_OTHER_READ)
  // The play word read for a bit of the frame word.
  return play.has(fw::frame::SPOKEN) ? 1 : 0;
#elif defined(QM_REFUSED_BARE_NUMBER)
  // A bare number in place of a named bit.
  play.set(8u);
#elif defined(QM_REFUSED_BRACED_NUMBER)
  // A bare number made into a bit on the way into the call.
  play.set({8u});
#elif defined(QM_REFUSED_BARE_WRITE)
  // The word written as a number.
  frame.bits_ |= 8u;
#else
  play.set(fw::play::BORDERS_KEEP_CAMERA | fw::play::KEEPS_TIME);
  frame.set(fw::frame::SPOKEN);
  run.set(fw::run::DEMO_PLAYS);
  play.clear(fw::play::KEEPS_TIME);
#endif
  return play.has(fw::play::BORDERS_KEEP_CAMERA) && frame.has(fw::frame::SPOKEN) && run.has(fw::run::DEMO_PLAYS) ? 0 : 1;
}
