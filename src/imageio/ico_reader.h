// Windows icon files (".ICO"), every image the format holds: bitmaps of 1, 4,
// 8, 24 and 32 bits per pixel with their AND mask, and PNG-compressed images.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "imageio/picture.h"
#include "imageio/source.h"

namespace tesserak::imageio {

struct IcoEntry {
  int index = 0;              // counted from 1
  int width = 0, height = 0;  // as the image itself gives them
  int bitsPerPixel = 0;
  bool png = false;
  std::uint32_t offset = 0;    // where the image starts in the file
  std::uint32_t size = 0;      // the directory's byte count
  std::optional<Failure> problem;  // why the image cannot be read, if it cannot
};

// The directory: one entry per image, each described from its own header.
// Fails only when the header or the directory itself is cut short.
Result<std::vector<IcoEntry>> ReadIcoDirectory(Source& file);
Result<std::vector<IcoEntry>> ReadIcoDirectory(Bytes file);

// Why an image is refused before any of its pixels is read, if it is: its
// problem, a side over maxSide, or a PNG image over the PNG reader's limits
// (PngRefusal).
std::optional<Failure> IcoEntryRefusal(Source& file, const IcoEntry& entry, int maxSide = kMaxSide);

// One image as RGBA, its rows to sink as they are decoded. A bitmap pixel is
// transparent where its AND mask bit is set; a 32-bit bitmap uses its alpha
// channel instead, unless every alpha is 0. A picture wider or higher than
// maxSide is refused before decoding. None when the whole image was decoded.
std::optional<Failure> DecodeIcoEntry(Source& file, const IcoEntry& entry, RowSink& sink, int maxSide = kMaxSide);
// The whole picture, of a file in memory.
Result<Picture> DecodeIcoEntry(Bytes file, const IcoEntry& entry, int maxSide = kMaxSide);

// The palette an image's pixels index: a bitmap's of 8 bits per pixel or
// fewer (as many entries as it uses), a PNG-compressed palette image's
// PLTE; empty for other images and for one that cannot be read.
std::vector<Rgb8> ReadIcoPalette(Source& file, const IcoEntry& entry);
std::vector<Rgb8> ReadIcoPalette(Bytes file, const IcoEntry& entry);

}  // namespace tesserak::imageio
