// Pictures of the screen in the colours the registers show.
#pragma once

#include <string>

#include "platform/dac.h"
#include "platform/framebuffer.h"
#include "imageio/png_writer.h"

namespace tesserak::platform {

// The screen in the colours the registers show now.
imageio::RgbImage ScreenImage(const Framebuffer& screen, const ColourDac& dac);
// Writes the screen as a PNG file; false on failure.
bool WriteScreenPng(const Framebuffer& screen, const ColourDac& dac, const std::string& path);

}  // namespace tesserak::platform
