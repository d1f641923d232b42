/*
 * Checks how one texel becomes a seen or unseen answer and how that answer comes back from the
 * card. The first two tests hand half-float texels straight to seen_in; most of the others put
 * questions through ask() and then compare the answer given and the state of the slots. Those
 * slots sit in sight.shared->inner, where the tests also read and set their states by hand. A held
 * card keeps read-backs from arriving, so the late cases do not depend on the card's speed.
 */
#include "engine/gpu/src/sight.hpp"

#include <gtest/gtest.h>

#include "engine/core/src/log.hpp"
#include "engine/gpu/tests/support.hpp"

namespace gpu::sight {
namespace {

using namespace std::chrono_literals;
using gpu::testing::half;
using Is = Given::Is;

class SightTest : public gpu::testing::GpuTest {
 protected:
  // An answer picture of one texel.
  gpu_backend::Texture picture(float r, float g, float b) {
    auto t = gpu().device.create_texture(
        {"answer", {1, 1, 1}, 1, 1, gpu_backend::TextureDimension::d2, gpu_backend::TextureFormat::rgba16float,
         gpu_backend::TextureUsage::COPY_SRC | gpu_backend::TextureUsage::COPY_DST});
    std::vector<std::uint16_t> texel = {half(r), half(g), half(b), half(1.0f)};
    // Four 16-bit halves make one row of 8 bytes.
    gpu().queue.write_texture({t, 0, {}, gpu_backend::TextureAspect::all}, gpu::testing::bytes_of(texel),
                              {0, 8, 1}, {1, 1, 1});
    return t;
  }
  // The renderer's side of one question: take, fill, submit, ask for the read-back.
  std::optional<std::size_t> ask(const Sight& sight, std::uint64_t key, float r, float g, float b) {
    auto slot = sight.take(key);
    // With no slot nothing is drawn or submitted, and the caller gets the empty optional to check.
    if (!slot) return slot;
    gpu_backend::CommandEncoder e = gpu().device.create_command_encoder("sight");
    sight.fill(e, *slot, picture(r, g, b));
    gpu().queue.submit({e.finish()});
    sight.submitted();
    return slot;
  }
};

TEST(SeenIn, RedGreenAndBlueMustAllReachOne) {
  struct Case {
    float r, g, b;
    bool seen;
  };
  // One channel short is enough for unseen. 0.999 becomes the half 15357, three steps below the
  // 15360 of 1.0, and -2 fails by its sign although its size is above one.
  for (Case c : {Case{1, 1, 1, true}, Case{2, 1.5, 1, true}, Case{1, 0.999f, 1, false},
                 Case{-2, 1, 1, false}, Case{0, 0, 0, false}, Case{1, 1, 0.5, false}}) {
    std::uint16_t texel[4] = {half(c.r), half(c.g), half(c.b), half(1)};
    EXPECT_EQ(seen_in(reinterpret_cast<const std::byte*>(texel)), c.seen) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(SeenIn, EachChannelAtTheHalfFloatLimit) {
  // 15360 is 1.0 as a half float: seen from there; 15359 is the largest
  // value below it; a set top bit is a negative number.
  struct Case {
    std::uint16_t r, g, b;
    bool seen;
  };
  // 32767 has each bit below the sign set, which is a NaN as a half float, yet it counts as seen:
  // the limit is one on the bits, not a float comparison. 0xBC00 is -1.0; as a plain unsigned
  // number it is above 15360, so the sign bit has to be ruled out too.
  for (Case c : {Case{15360, 15360, 15360, true}, Case{15359, 15360, 15360, false}, Case{15360, 15359, 15360, false},
                 Case{15360, 15360, 15359, false}, Case{32767, 32767, 32767, true},
                 Case{0xBC00, 15360, 15360, false}}) {
    std::uint16_t texel[4] = {c.r, c.g, c.b, 0};
    EXPECT_EQ(seen_in(reinterpret_cast<const std::byte*>(texel)), c.seen) << c.r << " " << c.g << " " << c.b;
  }
}

TEST_F(SightTest, AnswersNoneThenNotYetThenTheKeyAndWhetherSeen) {
  Sight sight = Sight::make(gpu().device);
  EXPECT_EQ(sight.answer_now(), (Given{Is::none, 0, false}));
  gpu::testing::HeldCard held(gpu());
  held.hold();
  // The question is queued behind the spinning shader, so its read-back cannot arrive before
  // release(), which also waits for the card.
  ask(sight, 77, 1, 1, 1);
  EXPECT_EQ(sight.answer_now(), (Given{Is::not_yet, 0, false}));
  held.release();
  EXPECT_EQ(sight.answer_now(), (Given{Is::answered, 77, true}));
  ask(sight, 78, 1, 0.999f, 1);
  EXPECT_EQ(sight.answer(), (Given{Is::answered, 78, false}));
}

TEST_F(SightTest, AQuestionWithoutDrawingIsAnsweredAtOnceUnseen) {
  Sight sight = Sight::make(gpu().device);
  sight.answer_at_once(5);
  EXPECT_EQ(sight.answer_now(), (Given{Is::answered, 5, false}));
  // A question answered without a slot still raises the count.
  EXPECT_EQ(sight.shared->inner.asked, 1u);
}

TEST_F(SightTest, AnOlderAnswerComingBackLateDoesNotReplaceANewerOne) {
  Sight sight = Sight::make(gpu().device);
  auto a = ask(sight, 1, 1, 1, 1);  // A: seen
  auto b = ask(sight, 2, 0, 0, 0);  // B: not seen
  gpu().device.poll(gpu_backend::Maintain::wait);
  Inner& inner = sight.shared->inner;
  ASSERT_EQ(inner.slots[*a].state->load(), BACK);
  ASSERT_EQ(inner.slots[*b].state->load(), BACK);
  // B's read-back is taken in first, A's after.
  inner.slots[*a].state->store(ASKED);
  // Slot A was set back to ASKED by hand, so this call passes over it as if its read-back were
  // still on the way.
  inner.take_in();
  EXPECT_EQ(inner.given(), (Given{Is::answered, 2, false}));
  inner.slots[*a].state->store(BACK);
  inner.take_in();
  EXPECT_EQ(inner.given(), (Given{Is::answered, 2, false}));
  // The late answer is dropped, but its slot must still become free for later questions.
  EXPECT_EQ(inner.slots[*a].state->load(), FREE);
}

TEST_F(SightTest, AFifthQuestionWaitsForTheNewestAndTakesTheFirstFreeSlot) {
  Sight sight = Sight::make(gpu().device);
  for (std::uint64_t key = 10; key < 14; ++key) ASSERT_TRUE(ask(sight, key, 1, 1, 1));
  for (const Slot& slot : sight.shared->inner.slots) ASSERT_EQ(slot.state->load(), ASKED);
  auto fifth = sight.take(14);
  ASSERT_TRUE(fifth);
  // Waiting for key 13, the newest, brings the older three back as well, so the search finds slot
  // 0 free. The fifth question then carries number 5, as numbers start at 1.
  EXPECT_EQ(*fifth, 0u);
  EXPECT_EQ(sight.shared->inner.given(), (Given{Is::answered, 13, true}));
  EXPECT_EQ(sight.shared->inner.slots[0].number, 5u);
}

TEST_F(SightTest, ASlowCardIsReportedAndTheQuestionAnsweredUnseenInsteadOfStopping) {
  Sight sight = Sight::make(gpu().device, 20ms);
  gpu::testing::HeldCard held(gpu());
  held.hold();
  for (std::uint64_t key = 20; key < 24; ++key) ASSERT_TRUE(ask(sight, key, 1, 1, 1));
  {
    engine::log::Capture capture;
    // The 20 ms limit runs out while the card is held, so take gives no slot and key 24 is
    // answered as unseen.
    EXPECT_FALSE(sight.take(24).has_value());
    EXPECT_TRUE(capture.contains("[sight] the card has not read the pixel back in 0.02 s: not waited for longer"));
    EXPECT_TRUE(capture.contains("[sight] every slot still out after 0.02 s: the question is answered as not seen"));
  }
  // Keys 20 to 23 were drawn white and would read as seen, so an older answer winning would show
  // up here.
  held.release();
  // The four older read-backs come in later and do not replace the newer answer.
  EXPECT_EQ(sight.answer(), (Given{Is::answered, 24, false}));
}

}  // namespace
}  // namespace gpu::sight
