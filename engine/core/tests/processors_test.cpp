#include "engine/core/src/processors.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "testing/src/temp_folder.hpp"

namespace engine::processors {
namespace {

namespace fs = std::filesystem;

TEST(Processors, AQuotaCountsTheProcessorsItLetsRunAtOnceRoundedUp) {
  const struct {
    const char* text;
    std::optional<unsigned> count;
  } table[] = {
      {"max 100000\n", std::nullopt},  // no limit
      {"100000 100000\n", 1},
      {"99999 100000\n", 1},
      {"100001 100000\n", 2},
      {"150000 100000", 2},
      {"200000 100000\n", 2},
      {"50000 100000\n", 1},           // half a processor still runs one thread
      {"1 100000\n", 1},
      {"1600000 100000\n", 16},
      {"0 100000\n", std::nullopt},    // not a quota any group can have
      {"200000 0\n", std::nullopt},
      {"200000\n", std::nullopt},
      {"x 100000\n", std::nullopt},
      {"200000 100000 5\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : table) EXPECT_EQ(quota_of(row.text), row.count) << row.text;
}

// A group tree planted in a folder: the tightest quota on the way down to
// the process's group holds; only the unified tree's membership line counts.
TEST(Processors, TheTightestGroupOnTheWayDownHolds) {
  ::testing::temp_folder::Folder folder{"qm-processors"};
  const fs::path root = folder.path();
  fs::create_directories(root / "box" / "inner" / "leaf");
  std::ofstream(root / "box" / "cpu.max") << "300000 100000\n";
  std::ofstream(root / "box" / "inner" / "cpu.max") << "max 100000\n";
  std::ofstream(root / "box" / "inner" / "leaf" / "cpu.max") << "500000 100000\n";
  EXPECT_EQ(group_limit(root, "0::/box/inner/leaf\n"), 3u);
  EXPECT_EQ(group_limit(root, "0::/box/inner\n"), 3u);
  EXPECT_EQ(group_limit(root, "4:memory:/elsewhere\n0::/box\n"), 3u);
  std::ofstream(root / "box" / "inner" / "leaf" / "cpu.max") << "120000 100000\n";
  EXPECT_EQ(group_limit(root, "0::/box/inner/leaf\n"), 2u);
  // No quota anywhere, no unified line, or a group that is not there.
  EXPECT_EQ(group_limit(root, "0::/\n"), std::nullopt);
  EXPECT_EQ(group_limit(root, "1:cpu:/box\n"), std::nullopt);
  EXPECT_EQ(group_limit(root, ""), std::nullopt);
  EXPECT_EQ(group_limit(root / "none", "0::/box\n"), std::nullopt);
}

TEST(Processors, TheAffinityBoundedByTheQuotaAtLeastOne) {
  EXPECT_EQ(usable_of(2, std::nullopt, 15), 2u);
  EXPECT_EQ(usable_of(15, 2u, 15), 2u);
  EXPECT_EQ(usable_of(2, 8u, 15), 2u);
  EXPECT_EQ(usable_of(0, std::nullopt, 15), 15u);  // the system does not tell
  EXPECT_EQ(usable_of(0, 3u, 15), 3u);
  EXPECT_EQ(usable_of(0, std::nullopt, 0), 1u);
}

// Narrowed to one processor and then to two, a child counts them: the
// machine's count does not.
TEST(Processors, AChildNarrowedToFewerProcessorsCountsThem) {
  cpu_set_t given;
  CPU_ZERO(&given);
  ASSERT_EQ(::sched_getaffinity(0, sizeof given, &given), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &given)) allowed.push_back(cpu);
  ASSERT_FALSE(allowed.empty());
  const unsigned now = usable();
  EXPECT_GE(now, 1u);
  EXPECT_LE(now, allowed.size());
  for (const std::size_t narrowed : {std::size_t{1}, std::size_t{2}}) {
    if (narrowed > allowed.size()) continue;
    const pid_t pid = ::fork();
    if (pid == 0) {
      cpu_set_t fewer;
      CPU_ZERO(&fewer);
      for (std::size_t i = 0; i < narrowed; ++i) CPU_SET(allowed[i], &fewer);
      if (::sched_setaffinity(0, sizeof fewer, &fewer) != 0) ::_exit(100);
      // The group's quota, which bounds `now` too, may bound it further.
      ::_exit(usable() == std::min<unsigned>(static_cast<unsigned>(narrowed), now) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "narrowed to " << narrowed;
  }
}

}  // namespace
}  // namespace engine::processors
