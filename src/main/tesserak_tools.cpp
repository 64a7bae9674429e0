// The command-line tools for the page: the page runs tes2png, png2tes,
// tes2ico and ico2tes by their own command lines over this module's in-memory
// files, so the same input gives the same bytes and messages as the programs.
#include <emscripten.h>

#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ico2tes/ico2tes.h"
#include "fileio/reading.h"
#include "imageio/ico_reader.h"
#include "png2tes/png2tes.h"
#include "tes2ico/tes2ico.h"
#include "tes2png/tes2png.h"

namespace {

std::string gOutput;  // what the last run printed: its standard output, then its errors

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

int Run(std::string_view tool, const std::vector<std::string>& args, const std::string& answer) {
  using namespace tesserak;
  std::ostringstream out, err;
  int code = -1;
  if (tool == "tes2png") {
    code = tes2png::RunTes2png(args, out, err);
  } else if (tool == "png2tes") {
    code = png2tes::RunPng2tes(args, out, err);
  } else if (tool == "tes2ico") {
    code = tes2ico::RunTes2ico(args, out, err);
  } else if (tool == "ico2tes") {
    std::istringstream in(answer);
    code = ico2tes::RunConverter(args, in, out);
  } else {
    err << tool << ": no such tool\n";
  }
  gOutput = out.str() + err.str();
  return code;
}

}  // namespace

extern "C" {

// Runs a tool with its arguments, one a line; answer is what ico2tes reads at
// its prompt. Returns the exit code; the text is in tp_tool_output().
EMSCRIPTEN_KEEPALIVE int tp_run_tool(const char* tool, const char* args, const char* answer) {
  return Run(tool, Lines(args), answer);
}

EMSCRIPTEN_KEEPALIVE const char* tp_tool_output() { return gOutput.c_str(); }

// The images of an icon file, one a line: "index width height bits png
// readable"; empty when the file is no icon file.
EMSCRIPTEN_KEEPALIVE const char* tp_icon_images(const char* path) {
  using namespace tesserak;
  gOutput.clear();
  const fileio::ReadResult read = fileio::ReadFileBounded(path, ico2tes::kMaxIcoFileSize);
  if (read.status != fileio::ReadStatus::kOk) return gOutput.c_str();
  const auto entries = imageio::ReadIcoDirectory(read.bytes);
  if (!std::holds_alternative<std::vector<imageio::IcoEntry>>(entries)) return gOutput.c_str();
  for (const imageio::IcoEntry& e : std::get<std::vector<imageio::IcoEntry>>(entries)) {
    gOutput += std::to_string(e.index) + " " + std::to_string(e.width) + " " + std::to_string(e.height) + " " +
               std::to_string(e.bitsPerPixel) + " " + (e.png ? "1" : "0") + " " + (e.problem ? "0" : "1") + "\n";
  }
  return gOutput.c_str();
}

}  // extern "C"
