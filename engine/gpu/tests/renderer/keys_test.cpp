/*
 * Checks the small value types that name a pipeline or a prepared set: how they compare, hash and
 * print, and how a missing pipeline kind is looked up. The up-front mode is kept for the life of a
 * process, so each reading of it is made in a forked child and handed back as the exit status.
 */
#include "engine/gpu/src/renderer/keys.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <unordered_map>

namespace gpu::renderer {
namespace {

// The mode a fresh process reads from UP_FRONT, or -1 when its first reading
// did not print its one line (or a second reading printed again).
int mode_in_child(const char* value) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (value) {
      ::setenv("UP_FRONT", value, 1);
    } else {
      ::unsetenv("UP_FRONT");
    }
    // The capture must stand before the first reading, since that is the one that prints; the
    // second must return the same mode and print nothing.
    engine::log::Capture log;
    const std::uint8_t first = fit_mode();
    const std::uint8_t again = fit_mode();
    const bool one_line = log.lines() == std::vector<std::string>{fmt::format("[up-front] mode {}", first)};
    ::_exit(one_line && first == again ? first : 99);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Modes 0 to 2 fit an exit status, which leaves 99 free to mean failure. A child ended by a
  // signal also gives -1.
  return WIFEXITED(status) && WEXITSTATUS(status) != 99 ? WEXITSTATUS(status) : -1;
}

// Matching is by exact case: "Simple" is not "simple" and gives 2, as do an unset variable and a
// byte that is not valid UTF-8.
TEST(FitMode, ReadOnceFromTheEnvironment) {
  EXPECT_EQ(mode_in_child(nullptr), 2);
  EXPECT_EQ(mode_in_child("off"), 0);
  EXPECT_EQ(mode_in_child("simple"), 1);
  EXPECT_EQ(mode_in_child("Simple"), 2);
  EXPECT_EQ(mode_in_child("\xff"), 2);
}

TEST(PipelineOf, NoLayerKindsFallBackToThePlainKind) {
  const Kind plain{0, 0, true, true, true, false};
  Kind no_layer = plain;
  no_layer.no_layer = true;
  const Kind added{1, 0, true, false, false, false};

  std::unordered_map<Kind, int, KindHash> without{{plain, 1}, {added, 2}};
  // This map lacks the no_layer kind, so the lookup lands on plain, which differs in that field
  // alone. Below, a map holding both must return 3, the exact match.
  EXPECT_EQ(pipeline_of(without, no_layer), 1);
  EXPECT_EQ(pipeline_of(without, added), 2);
  std::map<Kind, int> with{{plain, 1}, {no_layer, 3}};
  EXPECT_EQ(pipeline_of(with, no_layer), 3);
  EXPECT_EQ(pipeline_of(with, plain), 1);
}

TEST(Kind, ComparedFieldByField) {
  const Kind a{4, 1, true, false, false, false};
  Kind b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(KindHash{}(a), KindHash{}(b));
  // cuts is the only field changed, so both the comparison and the hash must read it.
  b.cuts = false;
  EXPECT_NE(a, b);
  EXPECT_NE(KindHash{}(a), KindHash{}(b));
}

TEST(Printed, RecordsNameTheirFieldsInOrder) {
  Prepared p;
  // Bits are printed in decimal: 0x22 as 34 and 0x0B as 11.
  p.paths = Paths{0x22};
  p.output = OutputPaths{0x0B};
  p.looks = {{5, Ways{0}}, {0, Ways{7}}};
  p.area = true;
  p.jitter_2d = true;
  EXPECT_EQ(to_string(p),
            "Prepared { paths: Paths(34), output: OutputPaths(11), lit: false, hdr_on: false, looks: [(5, Ways(0)), (0, "
            "Ways(7))], format: " +
                std::string(gpu_backend::format_name(TextureFormat::bgra8unorm)) +
                ", area: true, dots: false, stencil: false, jitter_2d: true, game_light: false }");

  SetKeys k;
  k.looks = {{1, true}};
  k.scene = {SceneAsk{Paths{1}, true, false, 1, Ways{4}}};
  k.area_marks = {{Paths{0x0FFF}, std::nullopt}};
  k.ordered = {Order{}, OrderedScene{true, 1}, OrderedMarks{false}};
  k.outputs = {OutputPaths{2}};
  k.hdr_on = true;
  const std::string text = to_string(k);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // The match stops at "format: ", so the format's own text is left open. An absent mark prints
  // None and a present one Some(false).
  EXPECT_NE(text.find("SetKeys { looks: [(1, true)], scene: [(Paths(1), true, false, 1, Ways(4))], area_marks: "
                      "[(Paths(4095), None)], ordered: [Order, Scene { lit: true, looks: 1 }, Marks(Some(false))], "
                      "outputs: [OutputPaths(2)], format: "),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(", hdr_on: true }")) << text;
}

TEST(Prepared, EqualityComparesTheLooksInOrder) {
  Prepared a;
  a.looks = {{5, Ways{0}}, {4, Ways{7}}};
  Prepared b = a;
  EXPECT_EQ(a, b);
  // The same two looks in another order make a different set.
  std::swap(b.looks[0], b.looks[1]);
  EXPECT_NE(a, b);
  b = a;
  b.game_light = true;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace gpu::renderer
