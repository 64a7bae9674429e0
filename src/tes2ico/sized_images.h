// The pictures of tes2ico's 32-bit images: the icon in the editor's colours,
// its back colour transparent, at each size asked for.
#pragma once

#include "iconfile/icon_codec.h"
#include "imageio/picture.h"

namespace tesserak::tes2ico {

// The top-left width x height cells, one pixel each, in the colours tes2png
// draws; the back colour's cells are transparent black.
imageio::Picture AreaPicture(const iconfile::IconImage& icon, int width, int height);

// A side x side picture holding the area at the largest whole scale that
// fits, centred on transparency (one pixel more right and below when the
// margin is odd); an area larger than the side is reduced by area averaging
// in linear light, keeping its shape.
imageio::Picture SizedPicture(const imageio::Picture& area, int side);

}  // namespace tesserak::tes2ico
