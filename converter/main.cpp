#include <iostream>
#include <string>
#include <vector>

#include "converter/converter.h"

int main(int argc, char** argv) {
  // Buffered standard streams: a long answer at the prompt is passed over in
  // blocks, not a character at a time.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tesserak::converter::RunConverter(args, std::cin, std::cout);
}
