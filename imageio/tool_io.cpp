/*
 * Carries a command-line tool from its arguments to its exit code. ParseCommandLine splits options
 * from names, TakeFileNames checks the names, and ChooseOutputName settles where to write and
 * whether that name was derived. Console then reads or opens the input and writes the output. Its
 * failure reports go through fail, which prints one line and hands back the exit code, so a caller
 * can return the result directly.
 */
#include "imageio/tool_io.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <ostream>


namespace tesserak::imageio {
namespace {

constexpr int kStandardOutput = 1;

std::string SizeText(std::size_t bytes) {
  // Exact multiples only: 8388608 becomes "8 MiB", 1000 stays "1000 bytes".
  return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

// getopt_long works through globals, so two calls must not overlap.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::string_view shortOptions,
                             const struct option* longOptions) {
  CommandLine line;
  std::vector<std::string> copies;
  copies.reserve(args.size() + 1);
  // getopt_long starts at index 1, so slot 0 only needs to be filled.
  copies.emplace_back("program");
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once copies is complete; adding a string later could move the others
  // and leave them dangling.
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  // With glibc, 0 rather than 1 also discards what an earlier scan left behind.
  optind = 0;  // a fresh scan
  // Keeps getopt_long from printing its own message; the caller gets the text in problem.
  opterr = 0;
  std::string optionLetters(1, ':');  // a missing value is told apart from an unknown option
  optionLetters.append(shortOptions);
  for (;;) {
    int index = -1;
    const int code = getopt_long(argc, argv.data(), optionLetters.c_str(), longOptions, &index);
    if (code == -1) break;
    const std::string arg = argv[optind - 1] ? argv[optind - 1] : "";
    if (code == '?') {
      line.problem = "unknown option '" + arg + "'";
      return line;
    }
    if (code == ':') {
      line.problem = arg + " needs a value";
      return line;
    }
    // optarg is null for an option without a value, which is stored as an empty string.
    line.options.emplace_back(code, optarg ? optarg : "");
  }
  // The scan has moved the names behind the options, in their given order.
  for (int i = optind; i < argc; ++i) line.names.emplace_back(argv[static_cast<std::size_t>(i)]);
  return line;
}

// An empty result means success. input and output are set only after all checks pass, and output
// is left as it was when one name is given; if it is empty, ChooseOutputName derives a name.
std::string TakeFileNames(const std::vector<std::string>& names, std::string_view inputWords,
                          std::string_view outputWords, std::string& input, std::string& output) {
  if (names.empty()) return "no " + std::string(inputWords) + " given";
  if (names.size() > 2) return "too many file names, from '" + names[2] + "' on";
  if (names[0].empty()) return "the " + std::string(inputWords) + " name is empty";
  if (names.size() == 2 && names[1].empty()) return "the " + std::string(outputWords) + " name is empty";
  input = names[0];
  if (names.size() == 2) output = names[1];
  return {};
}

std::string WithExtension(const std::string& name, std::string_view extension) {
  // Only the last extension goes: "a.b.png" with ".TES" becomes "a.b.TES".
  return std::filesystem::path(name).replace_extension(extension).string();
}

OutputName ChooseOutputName(const std::string& given, const std::string& input, std::string_view extension) {
  if (!given.empty()) return {given, false};
  // The true is what later makes writeOutput keep an existing file.
  return {WithExtension(input, extension), true};
}

std::optional<int> ParseNumber(std::string_view text, int first, int last) {
  // Six characters always fit an int. The first must be a digit because from_chars would accept a
  // minus sign.
  if (text.empty() || text.size() > 6 || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping before the end of the text means trailing characters, as in "12a".
  if (error != std::errc{} || end != text.data() + text.size() || value < first || value > last) return std::nullopt;
  return value;
}

// "16x24" gives 16 and 24. Splitting at the first x leaves "24x2" of "16x24x2", which ParseNumber
// refuses, as it does an empty side.
std::optional<std::pair<int, int>> ParseArea(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseNumber(text.substr(0, x), 1, iconfile::kIconSide);
  const auto height = ParseNumber(text.substr(x + 1), 1, iconfile::kIconSide);
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

int Console::fail(int code, const std::string& line) {
  err_ << program_ << ": " << line << '\n';
  err_.flush();
  return code;
}

int Console::usageError(const std::string& problem) {
  return fail(kExitUsage, problem + " (usage: " + usage_ + ")");
}

int Console::show(std::span<const char* const> lines) {
  for (const char* line : lines) out_ << line << '\n';
  // Flushed before the test, since a buffered write may fail only when it reaches the device.
  out_.flush();
  if (!out_) return fail(kExitCannotWrite, "cannot write to standard output");
  return kExitWritten;
}

int Console::showVersion(std::string_view version) {
  const std::string line = program_ + " (Tesserak) " + std::string(version);
  const char* const lines[] = {line.c_str()};
  return show(lines);
}

int Console::cannotOpen(const std::string& name, iconfile::ReadStatus status, int error, std::size_t limit) {
  // Comes first because it has its own exit code: the file is there but refused for its size.
  if (error == EFBIG) return fail(kExitRefused, name + " is larger than the " + SizeText(limit) + " read");
  std::string reason;
  if (error == EISDIR) {
    reason = "it is a folder";
  } else if (status == iconfile::ReadStatus::kDamaged) {
    // Devices and pipes are refused before any read, with no error.
    reason = error != 0 ? "a read error" : "it is not a regular file";
  } else {
    // Without an error number, the file is reported as missing.
    reason = std::strerror(error != 0 ? error : ENOENT);
  }
  return fail(kExitCannotOpen, "cannot open " + name + ": " + reason);
}

// code is set only on failure, after the report has been printed; on success it keeps the caller's
// value.
std::optional<std::vector<std::uint8_t>> Console::readInput(const std::string& name, std::size_t limit, int& code) {
  iconfile::ReadResult read = iconfile::ReadFileBounded(name, limit);
  if (read.status == iconfile::ReadStatus::kOk) return std::move(read.bytes);
  code = cannotOpen(name, read.status, read.error, limit);
  return std::nullopt;
}

// Follows the same rule as readInput, with a null pointer for failure.
std::unique_ptr<FileSource> Console::openInput(const std::string& name, std::size_t limit, int& code) {
  const iconfile::OpenedFile file = iconfile::OpenFileBounded(name, limit);
  if (file.status == iconfile::ReadStatus::kOk) return std::make_unique<FileSource>(file.fd, file.size);
  code = cannotOpen(name, file.status, file.error, limit);
  return nullptr;
}

int Console::cannotRead(const std::string& name, int error) {
  return fail(kExitCannotOpen, "cannot read " + name + ": " + std::strerror(error));
}

// Names that stand for an open descriptor are handled first, as they are written directly and not
// through WriteFileSafely. In both branches the comparison with the input comes before any byte is
// written, because writing would destroy the input.
int Console::writeOutput(const OutputName& output, const std::string& input, std::span<const std::uint8_t> bytes,
                         iconfile::FileOps& fileOps, bool force) {
  const std::string& name = output.name;
  const auto cannotWrite = [&](const std::string& why) { return fail(kExitCannotWrite, "cannot write " + name + ": " + why); };
  const iconfile::OutputDescriptor descriptor = iconfile::LookUpOutputDescriptor(name);
  if (descriptor.kind == iconfile::OutputDescriptor::Kind::kForeign) return cannotWrite(std::string(iconfile::kProcLinkText));
  if (descriptor.kind == iconfile::OutputDescriptor::Kind::kOurs) {
    if (iconfile::IsSameFile(descriptor.fd, input)) return cannotWrite("it is the input file");
    // A stream need not set errno when it fails, so a stale value is cleared here and EIO stands
    // in if none appears.
    errno = 0;
    // Descriptor 1 goes through out_, so the bytes follow any text still buffered there.
    if (descriptor.fd == kStandardOutput) {
      out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out_.flush();
      if (!out_) return cannotWrite(std::strerror(errno != 0 ? errno : EIO));
    } else if (!iconfile::WriteToDescriptor(descriptor.fd, bytes)) {
      return cannotWrite(std::strerror(errno));
    }
    return kExitWritten;
  }
  if (iconfile::IsSameFile(name, input)) return cannotWrite("it is the input file");
  // A name the user typed may be replaced; a derived one only with force.
  const bool keep = output.derived && !force;
  const iconfile::WriteResult written = iconfile::WriteFileSafely(
      name, bytes, fileOps, keep ? iconfile::ExistingFile::kKeep : iconfile::ExistingFile::kReplace);
  // Only a kept file gets this special text; EEXIST in other cases is reported like any other
  // error.
  if (!written.ok && keep && written.error == EEXIST) return fail(kExitCannotWrite, iconfile::DerivedNameExistsText(name));
  if (!written.ok) return cannotWrite(std::strerror(written.error));
  return kExitWritten;
}

}  // namespace tesserak::imageio
