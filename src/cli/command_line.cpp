/*
 * Turns a tool's arguments into option codes with values, names and at most one problem, using
 * getopt_long over a table of OptionSpec. ParseCommandLine builds getopt's tables, loops over its
 * results and stops at the first error, which LongProblem or ShortProblem words by looking the
 * argument up in the same table again. ParseToolCommandLine only adds the common options first.
 * getopt keeps its position in globals, so two parses must not run at the same time. ParseNumber
 * and ParseArea stand apart and check the values that options carry.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>

#include "iconfile/icon_codec.h"

namespace tesserak::cli {
namespace {

// The long options that name stands for: the one of that name, else every
// one it begins.
std::vector<const OptionSpec*> LongMatches(std::string_view name, std::span<const OptionSpec> options) {
  std::vector<const OptionSpec*> matches;
  for (const OptionSpec& option : options) {
    // An exact name wins over longer names it begins, so an option whose name starts another's can
    // still be given.
    if (name == option.name) return {&option};
    // The empty name begins every option, so without this check "--=x" would match the whole
    // table.
    if (!name.empty() && std::string_view(option.name).starts_with(name)) matches.push_back(&option);
  }
  return matches;
}

const OptionSpec* LetterOption(char letter, std::span<const OptionSpec> options) {
  const auto found = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.letter == letter; });
  return found == options.end() ? nullptr : &*found;
}

std::string LongProblem(int code, std::string_view arg, std::span<const OptionSpec> options) {
  std::string_view name = arg.substr(2);
  const std::size_t equals = name.find('=');
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : name.substr(equals + 1);
  // Without '=' the length is npos, which keeps the whole name.
  name = name.substr(0, equals);
  const std::vector<const OptionSpec*> matches = LongMatches(name, options);
  if (matches.empty()) return "unknown option '--" + std::string(name) + "'";
  if (matches.size() > 1) {
    std::string text = "option '--" + std::string(name) + "' is ambiguous:";
    for (std::size_t i = 0; i < matches.size(); ++i) {
      text += (i == 0 ? " --" : i + 1 == matches.size() ? " or --" : ", --") + std::string(matches[i]->name);
    }
    return text;
  }
  const OptionSpec& option = *matches.front();
  // getopt gives ':' only for an option that takes a value, so option.value is not null here.
  if (code == ':') return "--" + std::string(option.name) + " needs " + option.value;
  if (equals != std::string_view::npos && option.value == nullptr) {
    return "--" + std::string(option.name) + " takes no value, not '" + std::string(value) + "'";
  }
  return "unknown option '" + std::string(arg) + "'";
}

std::string ShortProblem(int code, std::string_view arg, char letter, std::span<const OptionSpec> options) {
  const std::string shown = "-" + std::string(1, letter);
  if (code == ':') {
    const OptionSpec* option = LetterOption(letter, options);
    return shown + " needs " + (option ? option->value : "a value");
  }
  std::string text = "unknown option '" + shown + "'";
  if (arg.size() <= 2) return text;
  text += " in '" + std::string(arg) + "'";
  // "-fit" for "--fit": say how a long option is written.
  const std::string_view word = arg.substr(1, arg.find('=') == std::string_view::npos ? arg.npos : arg.find('=') - 1);
  const std::vector<const OptionSpec*> matches = LongMatches(word, options);
  if (matches.size() == 1) text += " (long options take two dashes: --" + std::string(matches.front()->name) + ")";
  return text;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> options) {
  // '-': every name is handed back in its place, so that options after names
  // work under POSIXLY_CORRECT too and nothing is permuted; ':': a missing
  // value is told apart from an unknown option.
  std::string letters = "-:";
  std::vector<struct option> longOptions;
  for (const OptionSpec& option : options) {
    longOptions.push_back({option.name, option.value ? required_argument : no_argument, nullptr, option.code});
    if (option.letter != 0) {
      letters += option.letter;
      if (option.value) letters += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> copies;
  // argv will point into these strings, so copies must not grow once the pointers are taken.
  // getopt skips the first entry as the program's name.
  copies.reserve(args.size() + 1);
  copies.emplace_back("program");
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  CommandLine line;
  optind = 0;  // a fresh scan
  opterr = 0;  // our messages, not getopt's
  // Starts at 1 because optind is still 0 until the first call resets the scan.
  for (int before = 1;; before = optind) {
    // Nothing is permuted, so the argument looked at is the one at optind
    // before the call, also through a cluster of letters.
    const int code = getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    // The leading '-' in letters makes getopt return 1 for a name, so no option may use 1, '?' or
    // ':' as its code.
    if (code == 1) {
      line.names.emplace_back(optarg);
    } else if (code == '?' || code == ':') {
      const std::string_view arg = argv[static_cast<std::size_t>(before)];
      line.problem = arg.starts_with("--") ? LongProblem(code, arg, options)
                                           : ShortProblem(code, arg, static_cast<char>(optopt), options);
      return line;
    } else {
      // An option without a value and one given an empty value both store "".
      line.options.emplace_back(code, optarg ? optarg : "");
    }
  }
  // What is left after "--" is names, even when it starts with a dash.
  for (int i = optind; i < argc; ++i) line.names.emplace_back(argv[static_cast<std::size_t>(i)]);
  return line;
}

CommandLine ParseToolCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> own) {
  // The joined table may end with this call, since CommandLine holds only codes and copied
  // strings.
  std::vector<OptionSpec> options(own.begin(), own.end());
  options.insert(options.end(), std::begin(kCommonOptions), std::end(kCommonOptions));
  return ParseCommandLine(args, options);
}

std::optional<int> ParseNumber(std::string_view text, int first, int last) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // With last 40, "4000" goes 4, 40, 41, 41 and is refused, so no number of digits can overflow.
    value = std::min<long long>(value * 10 + (c - '0'), static_cast<long long>(last) + 1);  // beyond last stays beyond
  }
  if (value < first || value > last) return std::nullopt;
  return static_cast<int>(value);
}

// Splits at the first 'x': "16x32" gives 16 and 32, while "16x" and "16x32x2" fail in ParseNumber,
// on an empty text and on the second 'x'.
std::optional<std::pair<int, int>> ParseArea(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseNumber(text.substr(0, x), 1, iconfile::kIconSide);
  const auto height = ParseNumber(text.substr(x + 1), 1, iconfile::kIconSide);
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

}  // namespace tesserak::cli
