// tes2ico: writes an icon file as a Windows icon file.
#include <iostream>
#include <string>
#include <vector>

#include "fileio/safe_writer.h"
#include "tes2ico/tes2ico.h"

int main(int argc, char** argv) {
  tesserak::fileio::IgnoreBrokenPipes();
  return tesserak::tes2ico::RunTes2ico(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
