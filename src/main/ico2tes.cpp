/*
 * Passes the arguments, without the program name, to RunConverter and returns its exit code.
 */
#include <string>
#include <vector>

#include "ico2tes/console.h"
#include "ico2tes/ico2tes.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  tesserak::ico2tes::StandardConsole console;
  return tesserak::ico2tes::RunConverter(args, console);
}
