// png2tes: writes a PNG image or a Windows icon image as an icon file.
#include <iostream>
#include <string>
#include <vector>

#include "fileio/safe_writer.h"
#include "png2tes/png2tes.h"

int main(int argc, char** argv) {
  tesserak::fileio::IgnoreBrokenPipes();
  return tesserak::png2tes::RunPng2tes(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
