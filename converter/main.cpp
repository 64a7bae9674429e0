/*
 * Hands the arguments after the program name to RunConverter, whose result becomes the exit
 * status.
 */
#include <string>
#include <vector>

#include "converter/console.h"
#include "converter/converter.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  tesserak::converter::StandardConsole console;
  return tesserak::converter::RunConverter(args, console);
}
