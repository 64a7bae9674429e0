/*
 * Makes the --version text out of two build-time macros, with fallbacks for a build that defines
 * neither. The lines come back without line ends, so the caller adds them.
 */
#include "about/about.h"

#ifndef TESSERAK_VERSION
#define TESSERAK_VERSION "unknown"
#endif
#ifndef TESSERAK_COPYRIGHT
#define TESSERAK_COPYRIGHT "the Tesserak authors"
#endif

namespace tesserak::about {

std::string_view Version() { return TESSERAK_VERSION; }

std::vector<std::string> VersionLines(std::string_view program, Licence licence) {
  constexpr std::string_view kLicenceUrl = "<https://gnu.org/licenses/old-licenses/gpl-2.0.html>.";
  // Any value other than kGplV2 gets the "or later" wording.
  const std::string licenceLine = licence == Licence::kGplV2
                                      ? "License GPLv2: GNU GPL version 2 " + std::string(kLicenceUrl)
                                      : "License GPLv2+: GNU GPL version 2 or later " + std::string(kLicenceUrl);
  return {
      std::string(program) + " (Tesserak) " + TESSERAK_VERSION,
      "Copyright (C) " TESSERAK_COPYRIGHT,
      licenceLine,
      "This is free software: you are free to change and redistribute it.",
      "There is NO WARRANTY, to the extent permitted by law.",
  };
}

}  // namespace tesserak::about
