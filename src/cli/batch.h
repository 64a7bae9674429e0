// A tool's run over its files: which inputs there are and where each goes
// (its own output name, the name made from it, or a folder), each converted
// in turn, the outputs written safely, failures reported in one line each
// and in the files' order, the exit code the highest met.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "fileio/safe_writer.h"

namespace tesserak::cli {

// What a tool reads and writes, for naming its files.
struct Naming {
  std::vector<std::string_view> inputExtensions;  // ".TES"; compared without regard to case
  std::string_view outputExtension;               // ".png"
  std::string_view inputWords;                    // "icon file", as in "no icon file given"
  std::string_view outputWords;                   // "image", as in "the image name is empty"
  std::string_view overInputText;                 // "it is the icon file itself"
};

// Where an output goes: the name given, or one made from the input's, which
// replaces no file unless forced: a file of that name is more likely the
// user's own (trash.png made into trash.TES, then back) than an older output.
struct OutputName {
  std::string name;  // "-": standard output
  bool derived = false;
};

struct Job {
  std::string input;  // "-": standard input
  OutputName output;
};

struct Plan {
  std::vector<Job> jobs;
  std::string problem;  // a usage error when not empty
};

// The jobs of a command line's names:
// - one name: it is the input, written to its name with the output
//   extension (standard output for "-");
// - two names, the second without an input extension: the input and its
//   output, as given;
// - otherwise every name is an input, written to its derived name, or with
//   outputDir to the folder under its own name with the output extension.
//   An output name (the last name, with the output extension or "-") then
//   is a usage error, and so is "-" among several inputs or with a folder.
Plan PlanFiles(const std::vector<std::string>& names, const std::string& outputDir, const Naming& naming);

// The name with its extension replaced (or added).
std::string WithExtension(const std::string& name, std::string_view extension);

// What a job's input becomes: the output's bytes, or none after its failure
// line, told through console's fail. Of several jobs each may be converted
// on a thread of its own, at the same time as others: console is the job's
// own then, holding its lines until they are printed in the jobs' order, and
// convert must share nothing else that it changes.
using Convert = std::function<std::optional<std::vector<std::uint8_t>>(const Job& job, ReportConsole& console)>;

struct RunSettings {
  std::string outputDir;  // must be a folder when not empty
  bool force = false;     // derived names replace files
  int standardInput = 0;  // the descriptor "-" reads
  unsigned threads = 0;   // how many jobs are converted at once; 0: one a processor
};

// What every tool's command line gives beside its own options.
struct CommonOptions {
  std::vector<Job> jobs;   // each input ("-": standard input) and where its output goes
  std::string outputDir;   // -o: the folder the outputs go into
  bool force = false;      // derived names replace files
  bool help = false;
  bool version = false;
};

// Takes the option of code if it is one of the common ones (-o, -f, -q, -h,
// -V); false when it is the tool's own.
bool TakeCommonOption(int code, const std::string& value, CommonOptions& options);

// The jobs of the names (PlanFiles); the problem with them, or empty.
std::string TakeNames(const std::vector<std::string>& names, const Naming& naming, CommonOptions& options);

// Converts the jobs, several at once on threads of their own (one job is
// converted on the calling thread), and writes their outputs in the jobs'
// order: to standard output (the console's out) for "-" and descriptor 1, to
// the open descriptor a name such as /dev/fd/N stands for, else through a
// safe write batch, never over the job's input nor over an output of an
// earlier job. The lines, the files and the exit code, the highest met, are
// those of converting the jobs one by one.
int RunJobs(const Plan& plan, const Naming& naming, const RunSettings& settings, ReportConsole& console,
            fileio::FileOps& fileOps, const Convert& convert);

// A tool's texts and files.
struct Tool {
  std::string_view program;
  std::string_view usage;  // one line, repeated after a usage error
  std::span<const char* const> help;
  const Naming& naming;
};

// A tool's whole run once its command line is read: the usage error of
// problem, else help or version, else every job through RunJobs.
int RunTool(const Tool& tool, const std::string* problem, const CommonOptions* options, std::ostream& out,
            std::ostream& err, fileio::FileOps& fileOps, int standardInput, const Convert& convert);

}  // namespace tesserak::cli
