// The whole converter run with its command line, its standard input and the
// Windows icon file all from the fuzzer's data, the output kept in memory: it
// ends with one of its exit codes, and a written icon file always parses back.
//
// Data: a byte choosing one, two or three arguments; the index argument (a
// text); standard input (a long text); the rest is the .ICO file.
#include <cstdlib>
#include <sstream>
#include <string>

#include "ico2tes/ico2tes.h"
#include "iconfile/icon_codec.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tesserak;
  fuzzing::FuzzedInput input({data, size});
  const int arguments = input.byte() % 3 + 1;
  const std::string index = input.text();
  std::istringstream in(input.longText());
  std::vector<std::string> args = {fuzzing::FileNamed(input.rest())};
  if (arguments >= 2) args.push_back(index);
  if (arguments == 3) args.push_back("ignored");

  std::ostringstream out;
  fuzzing::MemoryFileOps ops;
  const int code = ico2tes::RunConverter(args, in, out, ops);
  switch (code) {
    case ico2tes::kExitConverted: {
      if (ops.files.size() != 1 || !iconfile::Parse(ops.files.begin()->second).ok()) std::abort();
      break;
    }
    case ico2tes::kExitUnsupported:
    case ico2tes::kExitDamaged:
    case ico2tes::kExitNotAnIcon:
    case ico2tes::kExitBadIndex:
      if (!ops.files.empty()) std::abort();
      break;
    default:
      std::abort();
  }
  return 0;
}
