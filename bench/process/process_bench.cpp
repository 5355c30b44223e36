// Starting /bin/true and capturing cat's output, each next to its plain POSIX comparator.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "process/interface.hpp"
#include "process/spawn.h"

// Each benchmark repeats one complete job, from starting a child to collecting its exit, so the
// timings cover creation, work and reaping together. The first group runs a trivial program while
// the parent holds a chosen amount of touched memory. The second group moves the same 256 MiB
// through cat by three routes: the library's call, a hand-written poll loop and popen. Setup sits
// before the state loop, where it is not timed. Memory, input buffer and input file are
// function-local statics that later runs share.
extern char** environ;

namespace {

// Keeps the parent's resident set at about `mib` MiB, which fork's page-table copy depends on.
void residentMiB(std::size_t mib) {
  static std::vector<char> ballast;
  // Swapping with a temporary frees the old block at the end of the statement, whereas resize
  // would keep its capacity. Filling with 1 writes to every page, so the memory is resident and
  // not merely reserved: 16 gives 16 << 20 = 16777216 bytes, and 0 gives the memory back.
  std::vector<char>(mib << 20, 1).swap(ballast);
  benchmark::DoNotOptimize(ballast.data());
}

void BM_SpawnerTrue(benchmark::State& state) {
  residentMiB(state.range(0));
  char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
  for (auto _ : state) {
    std::int32_t s[3];
    const char* step = nullptr;
    const pid_t pid = runInteractiveProcess(argv, nullptr, nullptr, 0, 1, 2, &s[0], &s[1], &s[2], nullptr, nullptr,
                                            SPAWN_CLOSE_FDS, &step);
    std::int32_t code;
    ::waitForProcess(pid, &code);
  }
  // The ballast is static, so without this call it would stay resident and weigh on the benchmarks
  // that run next.
  residentMiB(0);
}
BENCHMARK(BM_SpawnerTrue)->Arg(16)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_PosixSpawnTrue(benchmark::State& state) {
  residentMiB(state.range(0));
  char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
  for (auto _ : state) {
    pid_t pid;
    posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ);
    int st;
    // Reaping inside the loop keeps zombies from piling up and makes the timing run up to the
    // child's exit.
    waitpid(pid, &st, 0);
  }
  residentMiB(0);
}
BENCHMARK(BM_PosixSpawnTrue)->Arg(16)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_CreateProcessWait(benchmark::State& state) {
  residentMiB(state.range(0));
  // The record is built once and reused, so the loop times only creating and waiting. The handle
  // to wait on is the fourth element of the returned tuple.
  auto record = process::proc(U"/bin/true", {});
  record.close_fds = true;
  for (auto _ : state) benchmark::DoNotOptimize(process::waitForProcess(std::get<3>(process::createProcess(record))));
  residentMiB(0);
}
BENCHMARK(BM_CreateProcessWait)->Arg(16)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kCapture = 256u << 20;
const std::string& captureInput() {
  static const std::string s(kCapture, 'a');
  return s;
}

void BM_ReadProcessCat(benchmark::State& state) {
  const std::string& in = captureInput();
  for (auto _ : state) benchmark::DoNotOptimize(process::readProcess(U"cat", {}, std::string_view(in)).size());
  state.SetBytesProcessed(state.iterations() * kCapture);
}
// Much of the work happens in the child, which this thread's CPU time would miss, hence wall-clock
// time. Three fixed iterations bound the run at 768 MiB.
BENCHMARK(BM_ReadProcessCat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One thread, poll(2), 64 KiB buffers: the best a pump over two pipes does.
void BM_RawPumpCat(benchmark::State& state) {
  const std::string& in = captureInput();
  for (auto _ : state) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the original pipe ends out of cat. If cat inherited the write end of its
    // own input, it would never see end of file. The dup2 copies on 0 and 1 lack the flag and
    // survive the exec.
    pipe2(toChild, O_CLOEXEC);
    pipe2(fromChild, O_CLOEXEC);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    char* argv[] = {const_cast<char*>("cat"), nullptr};
    pid_t pid;
    posix_spawnp(&pid, "cat", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(toChild[0]);
    // The parent must drop its own write end, or the final read would wait forever instead of
    // returning 0.
    close(fromChild[1]);
    // A blocking 64 KiB write could stall while cat is itself stuck writing output that nobody
    // reads. Non-blocking, it takes what fits and the loop goes back to reading.
    fcntl(toChild[1], F_SETFL, O_NONBLOCK);
    std::string out;
    out.reserve(kCapture);
    std::size_t sent = 0;
    std::vector<char> buf(65536);
    int wfd = toChild[1];
    for (;;) {
      pollfd p[2] = {{fromChild[0], POLLIN, 0}, {wfd, POLLOUT, 0}};
      poll(p, wfd >= 0 ? 2 : 1, -1);
      if (wfd >= 0 && (p[1].revents & (POLLOUT | POLLERR))) {
        ssize_t n = write(wfd, in.data() + sent, std::min<std::size_t>(65536, in.size() - sent));
        // Partial writes advance by what was accepted, and a failed write leaves the position
        // alone, so the same bytes are offered again.
        if (n > 0) sent += static_cast<std::size_t>(n);
        // Closing gives cat its end of file. Setting wfd to -1 drops the second entry from later
        // polls.
        if (sent == in.size()) close(wfd), wfd = -1;
      }
      // A hangup can arrive while bytes are still in the pipe, so it leads to a read as well. Only
      // a read of 0 or an error ends the loop.
      if (p[0].revents & (POLLIN | POLLHUP)) {
        ssize_t n = read(fromChild[0], buf.data(), buf.size());
        if (n <= 0) break;
        out.append(buf.data(), static_cast<std::size_t>(n));
      }
    }
    close(fromChild[0]);
    int st;
    waitpid(pid, &st, 0);
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * kCapture);
}
BENCHMARK(BM_RawPumpCat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// popen reads one direction only: cat of a file holding the same bytes.
void BM_PopenCat(benchmark::State& state) {
  // The initializer runs once, before the first timed loop, and later runs reuse the file.
  static const std::string path = [] {
    std::string p = "/tmp/process_bench_input";
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(captureInput().data(), 1, kCapture, f);
    std::fclose(f);
    return p;
  }();
  std::vector<char> buf(65536);
  for (auto _ : state) {
    // popen goes through a shell, so each iteration also pays for starting one.
    FILE* f = popen(("cat " + path).c_str(), "r");
    std::string out;
    out.reserve(kCapture);
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), f)) out.append(buf.data(), n);
    pclose(f);
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(state.iterations() * kCapture);
}
BENCHMARK(BM_PopenCat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
