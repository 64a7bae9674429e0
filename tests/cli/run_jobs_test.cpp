// A run over many files converted on several threads at once: its files,
// its lines and its exit code are those of the same run on one thread,
// whichever job's conversion ends first.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "cli/batch.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::cli {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

const Naming kNaming = {{".in"}, ".out", "input", "output", "it is the input itself"};
constexpr int kJobs = 120;
constexpr int kHeldJob = 0, kAwaitedJob = 10;  // the first job's conversion ends after the 11th's

// Lets one thread wait, for a bounded time, until another has got somewhere.
class Signal {
 public:
  void raise() {
    const std::lock_guard lock(mutex_);
    raised_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

// A conversion of its own, by the job's number: some fail in one line or in
// two, the others give bytes of their own.
std::optional<Bytes> FakeConversion(int number, const std::string& input, ReportConsole& console) {
  if (number % 7 == 3) {
    console.fail(kExitDamaged, input + " is damaged");
    console.fail(kExitCannotOpen, input + " is damaged twice");
    return std::nullopt;
  }
  if (number % 11 == 5) {
    console.fail(kExitCannotOpen, "cannot open " + input);
    return std::nullopt;
  }
  const std::string own = "output of " + std::to_string(number);
  return Bytes(own.begin(), own.end());
}

int NumberOf(const std::string& input) { return std::stoi(std::filesystem::path(input).stem().string()); }

struct Outcome {
  int code = -1;
  std::string err;
  std::vector<Bytes> outputs;
};

// The run over kJobs inputs on threads; with signal, the held job's
// conversion waits until the awaited one's is done.
Outcome RunOn(unsigned threads, Signal* signal, bool* awaited) {
  TempFolder dir;
  std::vector<std::string> names;
  for (int i = 0; i < kJobs; ++i) names.push_back(dir / (std::to_string(i) + ".in"));
  WriteBytes(dir / "20.out", {'o', 'l', 'd'});  // a derived name taken: a failure when written
  const Plan plan = PlanFiles(names, "", kNaming);
  std::ostringstream out, err;
  ReportConsole console("tool", "tool IN...", out, err);
  Outcome run;
  run.code = RunJobs(plan, kNaming, {"", false, 0, threads}, console, fileio::SystemFileOps(),
                     [&](const Job& job, ReportConsole& own) {
                       const int number = NumberOf(job.input);
                       if (signal && number == kHeldJob) *awaited = signal->wait();
                       auto bytes = FakeConversion(number, job.input, own);
                       if (signal && number == kAwaitedJob) signal->raise();
                       return bytes;
                     });
  run.err = err.str();
  for (int i = 0; i < kJobs; ++i) run.outputs.push_back(ReadBytes(dir / (std::to_string(i) + ".out")));
  // The folder's name differs from run to run.
  for (std::size_t at; (at = run.err.find(dir / "")) != std::string::npos;) run.err.erase(at, (dir / "").size());
  return run;
}

TEST(RunJobs, ThreadsGiveTheFilesLinesAndCodeOfOneThread) {
  const Outcome alone = RunOn(1, nullptr, nullptr);
  std::string expected;
  for (int i = 0; i < kJobs; ++i) {
    const std::string input = std::to_string(i) + ".in";
    if (i % 7 == 3) {
      expected += "tool: " + input + " is damaged\ntool: " + input + " is damaged twice\n";
    } else if (i % 11 == 5) {
      expected += "tool: cannot open " + input + "\n";
    } else if (i == 20) {
      expected += "tool: 20.out exists; name it as the output, or use --force to replace it\n";
    }
  }
  EXPECT_EQ(alone.err, expected);
  EXPECT_EQ(alone.code, kExitCannotWrite);
  EXPECT_EQ(alone.outputs[20], (Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(alone.outputs[3].empty());
  const std::string last = "output of " + std::to_string(kJobs - 1);
  EXPECT_EQ(alone.outputs[kJobs - 1], Bytes(last.begin(), last.end()));

  Signal signal;
  bool awaited = false;
  const Outcome together = RunOn(8, &signal, &awaited);
  EXPECT_TRUE(awaited) << "the first job's conversion did not end after a later one's";
  EXPECT_EQ(together.err, alone.err);
  EXPECT_EQ(together.code, alone.code);
  EXPECT_EQ(together.outputs, alone.outputs);
}

TEST(RunJobs, AConversionsExceptionEndsTheRunOnItsThread) {
  TempFolder dir;
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) names.push_back(dir / (std::to_string(i) + ".in"));
  const Plan plan = PlanFiles(names, "", kNaming);
  std::ostringstream out, err;
  ReportConsole console("tool", "tool IN...", out, err);
  EXPECT_THROW(RunJobs(plan, kNaming, {"", false, 0, 4}, console, fileio::SystemFileOps(),
                       [](const Job& job, ReportConsole&) -> std::optional<Bytes> {
                         if (NumberOf(job.input) == 30) throw std::runtime_error("out of memory");
                         return Bytes{1, 2, 3};
                       }),
               std::runtime_error);
  EXPECT_EQ(ReadBytes(dir / "29.out"), (Bytes{1, 2, 3})) << "the jobs before it are written";
  EXPECT_FALSE(std::filesystem::exists(dir / "30.out"));
}

}  // namespace
}  // namespace tesserak::cli
