#include <iostream>
#include <string>
#include <vector>

#include "converter.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tesserak::converter::RunConverter(args, std::cin, std::cout);
}
