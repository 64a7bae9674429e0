// Replays a session script (tests/web/*.script) in the real editor on the
// headless backend, as the browser tests replay it in the page:
//
//   session_replay SCRIPT FOLDER SNAPSHOTS
//
// The editor works in FOLDER; each "snap NAME" writes SNAPSHOTS/NAME.rgb, the
// screen as the colour registers show it (640 x 480 x red, green, blue).
// Every step comes once the editor has long finished the one before, as the
// browser waits for a quiet page; "reload" starts a new editor in the folder.
//
// Steps, one a line ("#" begins a comment; "~" before a step only marks that
// the page need not be quiet for it, the input line's cursor blinking):
//   click X Y | drag X1 Y1 X2 Y2 STEPS | type TEXT | key Enter|Escape|Backspace
//   snap NAME | reload | end
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/headless/headless_backend.h"
#include "platform/screenshot.h"

namespace {

using namespace tesserak;

// Virtual time before each step: more than any animation, message box or fade.
constexpr int kGapMs = 10000;

struct Step {
  std::string verb;
  std::vector<int> numbers;
  std::string text;
};

std::vector<std::vector<Step>> ReadSegments(std::istream& in) {
  std::vector<std::vector<Step>> segments(1);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    Step step;
    if (!(words >> step.verb)) continue;
    if (step.verb.front() == '~') step.verb.erase(0, 1);
    if (step.verb == "reload") {
      segments.emplace_back();
      continue;
    }
    if (step.verb == "type" || step.verb == "key" || step.verb == "snap") {
      words >> step.text;
    } else {
      for (int n; words >> n;) step.numbers.push_back(n);
    }
    segments.back().push_back(step);
  }
  return segments;
}

int KeyCode(const std::string& name) {
  if (name == "Enter") return 13;
  if (name == "Escape") return 27;
  if (name == "Backspace") return 8;
  return -1;
}

bool WriteRgb(const platform::Platform& p, const std::string& path) {
  const imageio::RgbImage screen = platform::ScreenImage(p.screen(), p.dac());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(screen.pixels.data()), static_cast<std::streamsize>(screen.pixels.size()));
  return static_cast<bool>(out);
}

// Schedules the segment's steps; false for a step it does not know.
bool Schedule(platform::HeadlessBackend& s, const std::vector<Step>& steps, const platform::Platform& p,
              const std::string& snapshots, bool& written) {
  for (const Step& step : steps) {
    s.wait(kGapMs);
    const std::vector<int>& n = step.numbers;
    if (step.verb == "click" && n.size() == 2) {
      s.move(n[0], n[1]).press().wait(5).release();
    } else if (step.verb == "drag" && n.size() == 5 && n[4] > 0) {
      s.move(n[0], n[1]).press();
      for (int i = 1; i <= n[4]; ++i) s.wait(5).move(n[0] + (n[2] - n[0]) * i / n[4], n[1] + (n[3] - n[1]) * i / n[4]);
      s.wait(5).release();
    } else if (step.verb == "type") {
      s.type(step.text);
    } else if (step.verb == "key" && KeyCode(step.text) >= 0) {
      s.key(static_cast<std::uint8_t>(KeyCode(step.text)));
    } else if (step.verb == "snap") {
      const std::string path = snapshots + "/" + step.text + ".rgb";
      s.call([&p, path, &written] { written = WriteRgb(p, path) && written; });
    } else if (step.verb != "end") {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: session_replay SCRIPT FOLDER SNAPSHOTS\n";
    return 2;
  }
  std::ifstream scriptFile(argv[1]);
  if (!scriptFile) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string snapshots = argv[3];
  const auto segments = ReadSegments(scriptFile);
  if (::chdir(argv[2]) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  bool written = true;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    auto backend = std::make_unique<platform::HeadlessBackend>();
    platform::HeadlessBackend& script = *backend;
    platform::Platform platform(std::move(backend));
    editor::Editor editor(platform);
    if (!Schedule(script, segments[i], platform, snapshots, written)) {
      std::cerr << "session_replay: a step of segment " << i + 1 << " is not understood\n";
      return 2;
    }
    // A page reload ends this editor where the next segment begins; "end"
    // waits for the editor's own end.
    const bool ends = !segments[i].empty() && segments[i].back().verb == "end";
    if (!ends) script.wait(kGapMs).stop();
    std::ostringstream console;
    std::istringstream consoleInput;
    try {
      editor.Run({}, console, consoleInput);
    } catch (const platform::ScriptStop&) {
    } catch (const platform::ScriptExhausted&) {
      std::cerr << "session_replay: the editor still runs after the script's end\n";
      return 1;
    }
  }
  if (!written) {
    std::cerr << "session_replay: a snapshot could not be written\n";
    return 1;
  }
  return 0;
}
