// close-probe [--runs N] [--load N] [--busy-each] [--uninstall]: the program
// started on prepared records and closed by its window's close button at
// each moment of its run (its window open, the drawing made, the previews'
// renderer being made, 3 s and 12 s into the drawing), N runs a moment (1 by
// default); the seconds from each close to the process's end, its exit
// status, whether the single-copy lock was free and the settings and save
// whole after it. The aim is 2 s at every moment, on a quiet machine and a
// loaded one:
//   --load N     N busy loops beside the program, on any processor;
//   --busy-each  one busy loop pinned to each processor the probe may use;
//   --uninstall  Uninstall… answered in place of the close: the aim is then
//                status 0 each time with the lock free, the settings removed
//                and the player's save whole (the seconds count from the
//                menu key to the end, the question's answer among them).
// It needs an X server: xvfb-run -a -s "-screen 0 1280x720x24 -noreset" build-check/close-probe --load 50
// The card's shader cache is MESA_SHADER_CACHE_DIR when set, else a folder
// of the probe's own, warm after its first run.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Xlib's macros (None, Bool, Status) clash with other headers: it comes last.
#include "testing/src/program_end.hpp"

namespace {

namespace end = testing::program_end;

// Busy loops in processes of their own, stopped when the value goes.
struct Load {
  std::vector<pid_t> loops;
  void add(int processor) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (processor >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        ::sched_setaffinity(0, sizeof one, &one);
      }
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (pid > 0) loops.push_back(pid);
  }
  ~Load() {
    for (const pid_t pid : loops) ::kill(pid, SIGKILL);
    for (const pid_t pid : loops) ::waitpid(pid, nullptr, 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 1, load = 0;
  bool busy_each = false, uninstall = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--load" && i + 1 < argc) {
      load = std::max(0, std::atoi(argv[++i]));
    } else if (a == "--busy-each") {
      busy_each = true;
    } else if (a == "--uninstall") {
      uninstall = true;
    } else {
      std::fprintf(stderr, "[probe] usage: close-probe [--runs N] [--load N] [--busy-each] [--uninstall]\n");
      return 1;
    }
  }
  const char* display_name = std::getenv("DISPLAY");
  Display* display = display_name ? XOpenDisplay(display_name) : nullptr;
  if (!display) {
    std::fprintf(stderr, "[probe] no X server: run it under xvfb-run\n");
    return 1;
  }
  std::optional<testing::temp_folder::Folder> card;
  if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
    card.emplace("qm-close-probe-card");
    ::setenv("MESA_SHADER_CACHE_DIR", card->path().c_str(), 1);
  }
  Load loops;
  cpu_set_t given;
  CPU_ZERO(&given);
  ::sched_getaffinity(0, sizeof given, &given);
  if (busy_each)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &given)) loops.add(c);
  for (int i = 0; i < load; ++i) loops.add(-1);
  std::printf("[probe] %d processors, %zu busy loops beside the program%s, %d runs a moment\n", CPU_COUNT(&given),
              loops.loops.size(), busy_each ? " (one pinned to each processor)" : "", runs);
  std::fflush(stdout);

  bool all_met = true;
  int tried = 0, whole = 0;  // the runs that reached their moment, and those that met every aim but time
  for (const end::Moment moment : end::MOMENTS) {
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
      end::Program program(QM_PROGRAM);
      if (program.pid <= 0) {
        std::fprintf(stderr, "[probe] the program did not start\n");
        return 1;
      }
      const end::Closed closed =
          uninstall ? end::uninstall_at(moment, program, display) : end::close_at(moment, program, display);
      // Uninstall removes the settings the window's end wrote, and keeps the player's save.
      const bool kept = uninstall ? !std::filesystem::exists(program.settings_path()) &&
                                        testing::whole_file::read(program.save_path()) == end::KEPT_SAVE
                                  : closed.kept;
      if (!closed.reached) {
        std::printf("[probe] %s: never reached\n%s", end::name_of(moment), program.said().c_str());
        all_met = false;
        continue;
      }
      const bool exited = closed.status && WIFEXITED(*closed.status);
      std::string working;
      for (const std::string& name : closed.threads)
        if (name == "the drawing" || name == "previews" || name == "previews' drawi" || name == "hdr's drawing" ||
            name.find("pipelin") != std::string::npos)
          working += (working.empty() ? "" : ", ") + name;
      const std::string holder = closed.holders.empty()          ? "no memory's holder"
                                 : closed.holders_ended ? "its memory's holder ended after it"
                                                        : "its memory's holder NOT ended";
      const std::string status = exited ? fmt::format("status {}", WEXITSTATUS(*closed.status))
                                 : closed.status ? fmt::format("killed by signal {}", WTERMSIG(*closed.status))
                                                 : std::string("no end within a minute");
      std::printf("[probe] %s: %.3f s, %s, lock %s, settings and save %s, %s; at the %s: %s\n", end::name_of(moment),
                  closed.seconds, status.c_str(), closed.lock_free ? "free" : "held",
                  kept ? (uninstall ? "removed and whole" : "whole") : "NOT as they should be", holder.c_str(),
                  uninstall ? "menu key" : "close", working.empty() ? "no card work named" : working.c_str());
      std::fflush(stdout);
      const bool met = exited && WEXITSTATUS(*closed.status) == 0 && closed.lock_free && kept;
      if (!met) all_met = false;
      tried += 1;
      whole += met ? 1 : 0;
      seconds.push_back(closed.seconds);
    }
    if (seconds.empty()) continue;
    std::sort(seconds.begin(), seconds.end());
    const double worst = seconds.back();
    if (!uninstall && worst > 2.0) all_met = false;
    std::printf("[probe] %s: median %.3f s, worst %.3f s (%s)\n", end::name_of(moment), seconds[seconds.size() / 2],
                worst, uninstall ? "no time aim" : worst <= 2.0 ? "aim 2 s: met" : "aim 2 s: not met");
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  std::printf("[probe] %d of %d runs ended with status 0, the lock free and the files as they should be\n", whole,
              tried);
  std::printf("[probe] %s\n", !all_met   ? "an aim not met"
                              : uninstall ? "every Uninstall ended with status 0, lock free, the player's save whole"
                                          : "every close within 2 s, status 0, lock free, nothing lost");
  return all_met ? 0 : 2;
}
