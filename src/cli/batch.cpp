#include "cli/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>

#include "cli/inputs.h"
#include "endsignals/end_signals.h"
#include "fileio/reading.h"

namespace tesserak::cli {
namespace {

constexpr int kStandardOutput = 1;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool HasExtension(const std::string& name, std::string_view extension) {
  return Lower(std::filesystem::path(name).extension().string()) == Lower(extension);
}

bool HasInputExtension(const std::string& name, const Naming& naming) {
  return std::any_of(naming.inputExtensions.begin(), naming.inputExtensions.end(),
                     [&](std::string_view extension) { return HasExtension(name, extension); });
}

// What is really wrong when a file cannot be written where name says.
std::string WriteFailureText(const std::string& name, int error) {
  struct stat info {};
  if (error == EISDIR || error == EINVAL || error == ENOENT || error == ENOTDIR) {
    if (::stat(name.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return "it is a folder (-o " + name + " writes into it)";
      if (S_ISFIFO(info.st_mode)) return "it is a named pipe, not a regular file (- writes to standard output)";
      if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return "it is a device, not a regular file (- writes to standard output)";
      }
      if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    } else if (name.ends_with('/')) {
      return "there is no such folder, and a name that ends in / is a folder's, not a file's";
    }
  }
  return std::strerror(error);
}

// The run's outputs as they are written, and the lines of each job, printed
// in the jobs' order as soon as every earlier job is done.
class Writer {
 public:
  Writer(const Naming& naming, const RunSettings& settings, ReportConsole& console, fileio::FileOps& fileOps,
         std::size_t jobs)
      : naming_(naming), settings_(settings), console_(console), lines_(jobs), done_(jobs, false), batch_(fileOps) {}

  void start(std::size_t job) { console_.holdLinesIn(&lines_[job]); }
  void hold(std::size_t job, const std::string& lines) { lines_[job] += lines; }
  void finishJob(std::size_t job) {
    done_[job] = true;
    flush();
  }
  void write(std::size_t job, const Job& what, std::span<const std::uint8_t> bytes);
  void finish() {
    batch_.finish();
    console_.holdLinesIn(nullptr);
    flush();
  }

 private:
  bool overInput(const Job& job, const std::string& name, int fd) const;
  int toStandardOutput(std::span<const std::uint8_t> bytes);
  void flush() {
    for (; next_ < lines_.size() && done_[next_]; ++next_) {
      if (!lines_[next_].empty()) console_.print(lines_[next_]);
      lines_[next_].clear();
    }
  }

  const Naming& naming_;
  const RunSettings& settings_;
  ReportConsole& console_;
  std::vector<std::string> lines_;
  std::vector<bool> done_;
  std::size_t next_ = 0;
  std::map<std::string, std::string> outputs_;  // each file written so far, by its absolute name: from which input
  // Last, so that when a run ends by an exception, the pending files' results
  // still find the lines and flags above as the batch finishes.
  fileio::SafeWriteBatch batch_;
};

// Whether the output (by name, or the open descriptor fd) is the job's input file.
bool Writer::overInput(const Job& job, const std::string& name, int fd) const {
  if (job.input == kStandardStream) {
    struct stat in {};
    struct stat out {};
    if (fd < 0) return fileio::IsSameFile(settings_.standardInput, name);
    return ::fstat(settings_.standardInput, &in) == 0 && ::fstat(fd, &out) == 0 && S_ISREG(in.st_mode) &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
  }
  return fd < 0 ? fileio::IsSameFile(name, job.input) : fileio::IsSameFile(fd, job.input);
}

int Writer::toStandardOutput(std::span<const std::uint8_t> bytes) {
  errno = 0;
  console_.out().write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return console_.finishOutput();
}

void Writer::write(std::size_t job, const Job& what, std::span<const std::uint8_t> bytes) {
  const std::string& name = what.output.name;
  const auto cannotWrite = [&](const std::string& why) {
    console_.fail(kExitCannotWrite, "cannot write " + name + ": " + why);
    finishJob(job);
  };
  if (name == kStandardStream) {
    toStandardOutput(bytes);
    return finishJob(job);
  }
  const fileio::OutputDescriptor descriptor = fileio::LookUpOutputDescriptor(name);
  if (descriptor.kind == fileio::OutputDescriptor::Kind::kForeign) return cannotWrite(std::string(fileio::kProcLinkText));
  if (descriptor.kind == fileio::OutputDescriptor::Kind::kOurs) {
    if (overInput(what, name, descriptor.fd)) return cannotWrite(std::string(naming_.overInputText));
    if (descriptor.fd == kStandardOutput) {
      toStandardOutput(bytes);
    } else if (!fileio::WriteToDescriptor(descriptor.fd, bytes)) {
      return cannotWrite(std::strerror(errno));
    }
    return finishJob(job);
  }
  if (overInput(what, name, -1)) return cannotWrite(std::string(naming_.overInputText));
  std::error_code ec;
  const std::string key = std::filesystem::absolute(name, ec).lexically_normal().string();
  if (const auto earlier = outputs_.find(key); earlier != outputs_.end()) {
    return cannotWrite("it is also the output of " + InputName(earlier->second) + " in this run");
  }
  outputs_.emplace(key, what.input);
  const bool keep = what.output.derived && !settings_.force;
  batch_.write(name, bytes, keep ? fileio::ExistingFile::kKeep : fileio::ExistingFile::kReplace,
               [this, job, name, keep](const fileio::WriteResult& result) {
                 std::string* const held = console_.heldLines();
                 console_.holdLinesIn(&lines_[job]);
                 if (!result.ok && keep && result.error == EEXIST) {
                   console_.fail(kExitCannotWrite, fileio::DerivedNameExistsText(name));
                 } else if (!result.ok) {
                   console_.fail(kExitCannotWrite, "cannot write " + name + ": " + WriteFailureText(name, result.error));
                 }
                 console_.holdLinesIn(held);
                 done_[job] = true;
               });
}

// What converting a job gave: the output's bytes or none, the lines of its
// failures and the highest code among them, or the exception it ended by.
struct Converted {
  std::optional<std::vector<std::uint8_t>> bytes;
  std::string lines;
  int highest = kExitWritten;
  std::exception_ptr thrown;
};

Converted ConvertJob(const Job& job, const ReportConsole& console, const Convert& convert) {
  Converted converted;
  ReportConsole own = console;
  own.holdLinesIn(&converted.lines);
  try {
    converted.bytes = convert(job, own);
  } catch (...) {
    converted.thrown = std::current_exception();
  }
  converted.highest = own.highest();
  return converted;
}

// How many jobs are converted at once.
unsigned ThreadCount(const RunSettings& settings, std::size_t jobs) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)settings;
  (void)jobs;
  return 1;  // a program without threads
#else
  const unsigned wanted = settings.threads != 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(wanted, jobs));
#endif
}

// The jobs' conversions, taken in the jobs' order: worked out on threads
// that run ahead of the job taken, by a bounded number of jobs so that a
// slow disk does not gather every output in memory; or each when it is
// taken, on the calling thread, when there is one thread or none starts.
// Threads that find no room wait until half of it is free, so that
// conversions cheaper than their writes do not wake a thread for each job.
class Conversions {
 public:
  Conversions(const std::vector<Job>& jobs, const ReportConsole& console, const Convert& convert, unsigned threads);
  ~Conversions();
  Conversions(const Conversions&) = delete;
  Conversions& operator=(const Conversions&) = delete;

  // The job after the one taken last.
  Converted take(std::size_t job);

 private:
  void work();

  const std::vector<Job>& jobs_;
  const ReportConsole console_;  // each job's console is a copy, its lines held apart
  const Convert& convert_;
  std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable ready_;  // the next job to take is done
  std::condition_variable room_;   // half the room ahead is free, or the run stops
  std::vector<std::optional<Converted>> done_;
  std::size_t started_ = 0, taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

Conversions::Conversions(const std::vector<Job>& jobs, const ReportConsole& console, const Convert& convert,
                         unsigned threads)
    : jobs_(jobs), console_(console), convert_(convert),
      ahead_(std::max<std::size_t>(4 * std::size_t{threads}, 2 * fileio::kBatchFiles)), done_(jobs.size()) {
  if (threads <= 1) return;
  // The end signals, which remove a safe write's temporary files, go to the
  // thread that writes, which holds them back while it renames; the workers
  // inherit them blocked.
  const endsignals::Held held;
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // fewer threads, or none: take() then converts on the calling thread
  }
}

Conversions::~Conversions() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void Conversions::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_ || started_ == jobs_.size()) return;
    if (started_ >= taken_ + ahead_) {
      room_.wait(lock, [&] { return stopping_ || started_ <= taken_ + ahead_ / 2; });
      continue;
    }
    const std::size_t job = started_++;
    lock.unlock();
    Converted converted = ConvertJob(jobs_[job], console_, convert_);
    lock.lock();
    done_[job] = std::move(converted);
    if (job == taken_) ready_.notify_one();
  }
}

Converted Conversions::take(std::size_t job) {
  if (threads_.empty()) return ConvertJob(jobs_[job], console_, convert_);
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return done_[job].has_value(); });
  Converted converted = std::move(*done_[job]);
  done_[job].reset();
  taken_ = job + 1;
  // While every thread waits, started_ stays and taken_ passes this once.
  if (started_ == taken_ + ahead_ / 2) room_.notify_all();
  return converted;
}

}  // namespace

std::string WithExtension(const std::string& name, std::string_view extension) {
  return std::filesystem::path(name).replace_extension(extension).string();
}

Plan PlanFiles(const std::vector<std::string>& names, const std::string& outputDir, const Naming& naming) {
  Plan plan;
  const auto problem = [&](const std::string& text) {
    plan.problem = text;
    return plan;
  };
  if (names.empty()) return problem("no " + std::string(naming.inputWords) + " given");
  const std::string& last = names.back();
  const bool outputLike = last == kStandardStream || HasExtension(last, naming.outputExtension);
  const bool explicitOutput = names.size() >= 2 && !HasInputExtension(last, naming) &&
                              ((names.size() == 2 && outputDir.empty()) || outputLike);
  if (explicitOutput && (names.size() > 2 || !outputDir.empty())) {
    return problem("an output name ('" + last + "') goes with one input only; -o DIR writes several into a folder");
  }
  const std::size_t inputs = names.size() - (explicitOutput ? 1 : 0);
  for (std::size_t i = 0; i < inputs; ++i) {
    const std::string& input = names[i];
    if (input.empty()) return problem("the " + std::string(naming.inputWords) + " name is empty");
    if (input == kStandardStream && (inputs > 1 || !outputDir.empty())) {
      return problem("standard input (-) is converted alone, to standard output or a name given");
    }
    Job job{input, {}};
    if (explicitOutput) {
      if (last.empty()) return problem("the " + std::string(naming.outputWords) + " name is empty");
      job.output = {last, false};
    } else if (input == kStandardStream) {
      job.output = {input, false};
    } else if (!outputDir.empty()) {
      const std::string own = std::filesystem::path(input).filename().string();
      job.output = {WithExtension((std::filesystem::path(outputDir) / own).string(), naming.outputExtension), true};
    } else {
      job.output = {WithExtension(input, naming.outputExtension), true};
    }
    plan.jobs.push_back(std::move(job));
  }
  return plan;
}

bool TakeCommonOption(int code, const std::string& value, CommonOptions& options) {
  switch (code) {
    case 'o': options.outputDir = value; return true;
    case 'f': options.force = true; return true;
    case 'q': return true;  // nothing is printed on success anyway
    case 'h': options.help = true; return true;
    case 'V': options.version = true; return true;
    default: return false;
  }
}

std::string TakeNames(const std::vector<std::string>& names, const Naming& naming, CommonOptions& options) {
  Plan plan = PlanFiles(names, options.outputDir, naming);
  options.jobs = std::move(plan.jobs);
  return plan.problem;
}

int RunTool(const Tool& tool, const std::string* problem, const CommonOptions* options, std::ostream& out,
            std::ostream& err, fileio::FileOps& fileOps, int standardInput, const Convert& convert) {
  ReportConsole console(tool.program, tool.usage, out, err);
  if (problem) return console.usageError(*problem);
  if (options->help) return console.show(tool.help);
  if (options->version) return console.showVersion();
  const RunSettings settings{options->outputDir, options->force, standardInput};
  return RunJobs({options->jobs, {}}, tool.naming, settings, console, fileOps, convert);
}

int RunJobs(const Plan& plan, const Naming& naming, const RunSettings& settings, ReportConsole& console,
            fileio::FileOps& fileOps, const Convert& convert) {
  if (!settings.outputDir.empty()) {
    struct stat info {};
    const std::string& dir = settings.outputDir;
    if (::stat(dir.c_str(), &info) != 0) {
      return console.fail(kExitCannotWrite, "cannot write into " + dir + ": " +
                                                (errno == ENOENT ? "there is no such folder (make it first)" : std::strerror(errno)));
    }
    if (!S_ISDIR(info.st_mode)) return console.fail(kExitCannotWrite, "cannot write into " + dir + ": it is not a folder");
  }
  Writer writer(naming, settings, console, fileOps, plan.jobs.size());
  Conversions conversions(plan.jobs, console, convert, ThreadCount(settings, plan.jobs.size()));
  int highest = kExitWritten;
  for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
    writer.start(i);
    Converted converted = conversions.take(i);
    if (converted.thrown) std::rethrow_exception(converted.thrown);
    writer.hold(i, converted.lines);
    highest = std::max(highest, converted.highest);
    if (converted.bytes) {
      writer.write(i, plan.jobs[i], *converted.bytes);
    } else {
      writer.finishJob(i);
    }
  }
  writer.finish();
  return std::max(highest, console.highest());
}

}  // namespace tesserak::cli
