// programs_bench.cpp  The two programs on the scripted platform, with the real clock and real
// pacing: the testbench's random-data files at their defaults, the battery's cycles per second
// and the share of a cycle spent in the library, and the workbench's time from "&Calculate" to the
// shown result (the scripted path; bench/workbench_gui_bench.cpp measures the real window).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "result_digits.h"
#include "scripted_platform.h"
#include "testbench.h"
#include "workbench.h"

namespace {

using Clock = std::chrono::steady_clock;

bool g_quick = false;

// Seconds since local midnight from the system clock: the reading the real platform gives.
double RealClockSeconds() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  double frac = std::chrono::duration<double>(now.time_since_epoch()).count();
  frac -= std::floor(frac);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + frac;
}

// The scripted platform with the real clock. With real pacing an event pump with nothing pending
// waits 1 ms and a pause waits its time, as on the real platform; without it both cost nothing,
// which leaves the library's work and the program's own. It also times one command from the
// moment its handler is called to its return.
class BenchPlatform : public qx::ScriptedPlatform {
 public:
  explicit BenchPlatform(bool real_pacing) : real_pacing_(real_pacing) {
    SetClockFunction(RealClockSeconds);
  }
  void PumpOneEvent() override {
    ++pumps_;
    if (real_pacing_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ScriptedPlatform::PumpOneEvent();
  }
  void Pause(int ms) override {
    if (real_pacing_ && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ScriptedPlatform::Pause(ms);
  }
  void RunMainDialog(qx::DialogCallback callback) override {
    ScriptedPlatform::RunMainDialog([this, callback](uint32_t message, uint32_t param) {
      const auto t0 = Clock::now();
      callback(message, param);
      if (message == qx::kCommandMessage && qx::CommandId(param) == timed_id_)
        command_seconds_ = std::chrono::duration<double>(Clock::now() - t0).count();
    });
  }
  void TimeCommand(int id) { timed_id_ = id; }
  double CommandSeconds() const { return command_seconds_; }
  long Pumps() const { return pumps_; }

 private:
  bool real_pacing_;
  long pumps_ = 0;
  int timed_id_ = -1;
  double command_seconds_ = -1;
};

// Runs fn with the platform current and the process in a fresh temporary directory.
struct Session {
  explicit Session(bool real_pacing) : platform(real_pacing) {
    qx::SetCurrentPlatform(&platform);
    std::string pattern = (std::filesystem::temp_directory_path() / "qxbench-prog.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  ~Session() {
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    qx::SetCurrentPlatform(nullptr);
  }
  BenchPlatform platform;
  std::filesystem::path dir, old;
};

bool LogHas(const qx::ScriptedPlatform &p, const std::string &line) {
  return p.ControlTextOf(tb::kLogPane).find("\r\n" + line) != std::string::npos;
}

// A random-data file with the default answers, through the testbench's button.
void FileRun(benchmark::State &state, int button, const char *file, std::vector<std::string> answers) {
  double total = 0, cpu = 0;
  for (auto _ : state) {
    const std::clock_t cpu0 = std::clock();
    Session s(true);
    s.platform.TimeCommand(button);
    s.platform.Click(button);
    for (const std::string &a : answers) s.platform.Answer(a);
    s.platform.Close();
    tb::TestbenchMain();
    std::error_code ec;
    const auto size = std::filesystem::file_size(s.dir / file, ec);
    if (size != 10000000u || LogHas(s.platform, "Length of h <> ChunkLen!!") || s.platform.CommandSeconds() < 0) {
      state.SkipWithError("the file was not written in full");
      break;
    }
    // The command's time less the prompts, which the scripted platform answers at once.
    total += s.platform.CommandSeconds();
    cpu += static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    state.SetIterationTime(s.platform.CommandSeconds());
  }
  if (state.iterations() > 0) {
    state.counters["seconds_per_file"] = total / static_cast<double>(state.iterations());
    state.counters["cpu_seconds_per_file"] = cpu / static_cast<double>(state.iterations());
  }
}

// One battery of `minutes` through the testbench's button; returns the cycles per second over
// the timed span and the errors the summary counts.
struct BatteryResult {
  double cycles_per_second = 0;
  double cycles = 0;
  std::string summary;
};
BatteryResult BatteryRun(bool real_pacing, const std::string &minutes) {
  Session s(real_pacing);
  s.platform.TimeCommand(tb::kBatteryButton);
  s.platform.Click(tb::kBatteryButton);
  s.platform.Answer(minutes);
  s.platform.Close();
  tb::TestbenchMain();
  BatteryResult r;
  // 10 pumps before the clock starts, then 3 per cycle.
  r.cycles = static_cast<double>(s.platform.Pumps() - 10) / 3.0;
  r.cycles_per_second = r.cycles / s.platform.CommandSeconds();
  for (const std::string &line : s.platform.Transcript())
    if (line.find(" tests done, ") != std::string::npos) r.summary = line;
  return r;
}

void Battery(benchmark::State &state) {
  const std::string minutes = g_quick ? "0.25" : "1";
  for (auto _ : state) {
    BatteryResult paced = BatteryRun(true, minutes);
    // The same cycles with pumps that cost nothing: the library's work and the battery's own.
    BatteryResult free_run = BatteryRun(false, g_quick ? "0.1" : "0.3");
    state.SetIterationTime(60.0 * std::atof(minutes.c_str()));
    state.counters["cycles_per_second"] = paced.cycles_per_second;
    state.counters["cycles"] = paced.cycles;
    state.counters["cycles_per_second_free_pumps"] = free_run.cycles_per_second;
    // The library's share of a paced cycle: its work (a free cycle) over the paced cycle's time.
    state.counters["library_share"] = paced.cycles_per_second / free_run.cycles_per_second;
    state.counters["library_ms_per_cycle"] = 1000.0 / free_run.cycles_per_second;
    state.counters["paced_ms_per_cycle"] = 1000.0 / paced.cycles_per_second;
    std::string errors = paced.summary;
    if (errors.find(" 0 errors") == std::string::npos) state.SkipWithError(("battery reported: " + errors).c_str());
  }
}

void WorkbenchResult(benchmark::State &state, long digits) {
  const std::string exponent = qxb::ExponentFor(digits);
  const std::string caption = "Result ( " + std::to_string(digits) + " decimal digits)";
  for (auto _ : state) {
    Session s(true);
    s.platform.TimeCommand(wb::kCalculateButton);
    s.platform.Select(wb::kOperationList, "a ^ b");
    s.platform.Type(wb::kBoxA, "7");
    s.platform.Type(wb::kBoxB, exponent);
    s.platform.Click(wb::kCalculateButton);
    s.platform.Close();
    wb::WorkbenchMain();
    if (s.platform.ControlTextOf(wb::kResultCaption) != caption ||
        s.platform.ControlTextOf(wb::kResultBox).size() != static_cast<size_t>(digits)) {
      state.SkipWithError(("no result of the expected size: " + s.platform.ControlTextOf(wb::kResultCaption)).c_str());
      break;
    }
    state.SetIterationTime(s.platform.CommandSeconds());
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      g_quick = true;
    else
      args.push_back(argv[i]);
  }
  const int file_runs = g_quick ? 1 : 3;
  benchmark::RegisterBenchmark("testbench-bbsfile/128", [](benchmark::State &s) {
    FileRun(s, tb::kBbsButton, "BBS.txt", {"128", "y", "10000"});
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(file_runs);
  benchmark::RegisterBenchmark("testbench-rsafile/128", [](benchmark::State &s) {
    FileRun(s, tb::kRsaButton, "RSA.txt", {"128", "10000"});
  })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(file_runs);
  benchmark::RegisterBenchmark("testbench-battery", Battery)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
  for (long digits : {100000L, 1000000L})
    benchmark::RegisterBenchmark(("workbench-scripted-result/" + std::to_string(digits)).c_str(),
                                 [digits](benchmark::State &s) { WorkbenchResult(s, digits); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(g_quick ? 1 : 3);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
