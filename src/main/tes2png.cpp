// tes2png: writes an icon file as a PNG image.
#include <iostream>
#include <string>
#include <vector>

#include "fileio/safe_writer.h"
#include "tes2png/tes2png.h"

int main(int argc, char** argv) {
  tesserak::fileio::IgnoreBrokenPipes();
  return tesserak::tes2png::RunTes2png(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
