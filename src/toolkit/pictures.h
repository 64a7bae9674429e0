// The seven built-in pictures of the toolbar buttons and the bottom bar.
#pragma once

#include "platform/platform.h"

namespace tesserak::toolkit {

// Each draws its picture with the top-left corner at (x, y); transparent pixels
// keep what is beneath, and the drawing colour stays as it was.
void DrawNewPicture(platform::Platform& p, int x, int y);
void DrawOpenPicture(platform::Platform& p, int x, int y);
void DrawSavePicture(platform::Platform& p, int x, int y);
void DrawSaveAsPicture(platform::Platform& p, int x, int y);
void DrawQuitPicture(platform::Platform& p, int x, int y);
void DrawMailPicture(platform::Platform& p, int x, int y);
void DrawWebPicture(platform::Platform& p, int x, int y);

}  // namespace tesserak::toolkit
