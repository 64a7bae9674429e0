// Reading generated icon programs back: their lines, their tables, and what
// they plot when compiled and run against the stand-in graphics libraries.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <sys/wait.h>

#include "editor/canvas.h"
#include "tests/editor/canvas_samples.h"

namespace tesserak::testing {

// The lines of a text with CR LF line ends; the last one may lack its break.
inline std::vector<std::string> SplitCrlf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
}

inline std::vector<int> SplitNumbers(std::string_view list) {
  std::vector<int> values;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    values.push_back(std::stoi(std::string(list.substr(start, end - start))));
    start = end + 1;
  }
  return values;
}

inline bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The table of a generated program as written, indexed [column][row].
inline std::vector<std::vector<int>> ReadTable(std::string_view text, std::string_view language) {
  const auto lines = SplitCrlf(text);
  std::vector<std::vector<int>> columns;
  if (language == "QB") {
    for (const auto& l : lines)
      if (StartsWith(l, "DATA ")) columns.push_back(SplitNumbers(std::string_view(l).substr(5)));
    return columns;
  }
  if (language == "TP7") {
    auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return StartsWith(l, "CONST ICOMAP"); });
    for (++it; it != lines.end() && !StartsWith(*it, "VAR "); ++it) {
      std::string_view l = *it;
      l.remove_prefix(l.find_first_not_of('('));
      l.remove_suffix(l.ends_with("));") ? 3 : 2);
      columns.push_back(SplitNumbers(l));
    }
    return columns;
  }
  // C: rows between "      {" and "      };".
  auto it = std::find(lines.begin(), lines.end(), "      {");
  std::vector<std::vector<int>> rows;
  for (++it; it != lines.end() && *it != "      };"; ++it) {
    std::string_view l = *it;
    l.remove_prefix(7);
    if (l.ends_with(',')) l.remove_suffix(1);
    rows.push_back(SplitNumbers(l));
  }
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (columns.size() < rows[y].size()) columns.resize(rows[y].size());
    for (std::size_t x = 0; x < rows[y].size(); ++x) columns[x].push_back(rows[y][x]);
  }
  return columns;
}

// A plotted pixel: x, y, colour.
using Plot = std::tuple<int, int, int>;

// The pixels a drawing of the icon at (100, 100) must set: every visible cell
// that is not the back colour, once.
inline std::vector<Plot> ExpectedPlots(const editor::Canvas& canvas, std::int16_t back) {
  std::vector<Plot> plots;
  for (int x = 0; x <= editor::kIconLast; ++x)
    for (int y = 0; y <= editor::kIconLast; ++y)
      if (canvas.at(x, y) != back) plots.emplace_back(100 + x, 100 + y, canvas.at(x, y));
  std::sort(plots.begin(), plots.end());
  return plots;
}

// "x y colour" lines as the stand-in libraries print them, sorted.
inline std::vector<Plot> ParsePlots(const std::string& output) {
  std::vector<Plot> plots;
  std::istringstream in(output);
  int x, y, c;
  while (in >> x >> y >> c) plots.emplace_back(x, y, c);
  std::sort(plots.begin(), plots.end());
  return plots;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Runs a shell command in dir with its output going to log; its wait status.
inline int RunIn(const std::filesystem::path& dir, const std::string& command, const std::string& log) {
  const std::string line = "cd '" + dir.string() + "' && " + command + " >'" + log + "' 2>&1";
  return std::system(line.c_str());
}

// A random icon with some cells in the back colour, inside columns 0..lastX
// and rows 0..lastY, and random cells in the margin around it.
inline editor::Canvas RandomIcon(unsigned seed, std::int16_t back, int lastX, int lastY) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> colour(0, 15), percent(0, 99);
  editor::Canvas canvas;
  canvas.fill(back);
  for (int x = editor::kCanvasMin; x <= editor::kCanvasMax; ++x) {
    for (int y = editor::kCanvasMin; y <= editor::kCanvasMax; ++y) {
      const bool inIcon = x >= 0 && x <= lastX && y >= 0 && y <= lastY;
      const bool inMargin = !editor::Canvas::visible(x, y);
      if ((inIcon && percent(random) >= 30) || (inMargin && percent(random) < 10))
        canvas.at(x, y) = static_cast<std::int16_t>(colour(random));
    }
  }
  // The corner cell fixes the emitted area.
  canvas.at(lastX, lastY) = static_cast<std::int16_t>((back + 1) % 16);
  return canvas;
}

using editor::Filled;

inline constexpr const char* kLanguages[] = {"QB", "TP7", "TC3"};

}  // namespace tesserak::testing
