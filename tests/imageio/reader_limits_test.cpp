// What the picture readers refuse or skip before it costs memory or time:
// chunks that claim more than the file holds, text and other ancillary
// chunks, pictures over the limits; and rows handed on one by one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imageio/ico_reader.h"
#include "imageio/png_reader.h"
#include "tests/support/ico_writer.h"
#include "tests/imageio/png_maker.h"

namespace {

using namespace tesserak;
using imageio::Failure;
using imageio::Picture;
using namespace tesserak::testing;  // the test PNG and icon file writers
using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Text(std::string_view text) { return {text.begin(), text.end()}; }

Bytes Compressed(const Bytes& data) {
  uLongf size = ::compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (::compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) std::abort();
  out.resize(size);
  return out;
}

// A 3 x 2 RGBA picture as a PNG file, its chunks split so that others can go
// between the header and the image data.
struct SmallPng {
  Bytes start, rest;
  SmallPng() {
    const Bytes file = MakeRgbaPng(3, 2, [](int x, int y) {
      return std::vector<unsigned>{unsigned(x * 80), unsigned(y * 120), 7, unsigned(200 + x)};
    });
    start.assign(file.begin(), file.begin() + 33);  // the signature and IHDR
    rest.assign(file.begin() + 33, file.end());
  }
  Bytes with(const Bytes& chunks) const { return Join({start, chunks, rest}); }
};

std::string ReasonOf(const imageio::Result<Picture>& result) {
  const auto* failure = std::get_if<Failure>(&result);
  return failure ? failure->reason : "decoded";
}

TEST(PngChunks, AChunkLongerThanTheRestOfTheFileIsDamagedAtOnce) {
  // 41 bytes whose text chunk claims 2 GiB: nothing is allocated for it.
  const Bytes claims = Join({PngStart(1, 1, 8, PNG_COLOR_TYPE_GRAY), {0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't'}});
  ASSERT_EQ(claims.size(), 41u);
  const SmallPng small;
  const Bytes text = PngChunk("tEXt", Text("Comment\0a few words"));
  const Bytes longerByOne = small.with(PngChunk("tEXt", Text("Comment\0x"), static_cast<std::uint32_t>(small.rest.size() + 9)));
  Bytes cut = small.with(text);
  cut.resize(cut.size() - 3);  // the end chunk's checksum cut short
  for (const Bytes& file : {claims, longerByOne, cut}) {
    EXPECT_EQ(ReasonOf(imageio::DecodePng(file)), "is damaged: a chunk is longer than the rest of the file");
  }
}

TEST(PngChunks, TextAndOtherAncillaryChunksAreSkippedWithoutChangingThePicture) {
  const SmallPng small;
  const Picture plain = std::get<Picture>(imageio::DecodePng(small.with({})));
  // Text that unpacks to 16 MiB, twice over; a broken compressed text; colour
  // information the picture is never corrected by; a chunk no one knows.
  const Bytes unpacked = Compressed(Bytes(16 * 1024 * 1024, 'a'));
  const Bytes zTXt = PngChunk("zTXt", Join({Text(std::string_view("Comment\0\0", 9)), unpacked}));
  const Bytes iTXt = PngChunk("iTXt", Join({Text(std::string_view("Comment\0\1\0\0\0", 12)), unpacked}));
  const Bytes broken = PngChunk("zTXt", Text(std::string_view("Comment\0\0not zlib", 17)));
  const Bytes gamma = PngChunk("gAMA", {0, 0, 0x27, 0x10});  // 0.1
  const Bytes unknown = PngChunk("prVt", Bytes(5000, 1));
  const Bytes file = small.with(Join({zTXt, iTXt, zTXt, broken, gamma, unknown}));
  const auto decoded = imageio::DecodePng(file);
  ASSERT_TRUE(std::holds_alternative<Picture>(decoded)) << ReasonOf(decoded);
  EXPECT_EQ(std::get<Picture>(decoded).rgba, plain.rgba);
}

TEST(PngLimits, PicturesThatWouldCostTooMuchAreRefusedBeforeTheirPixels) {
  struct Case {
    Bytes file;
    std::string reason;
  };
  const Case cases[] = {
      {PngStart(16384, 16384, 8, PNG_COLOR_TYPE_RGB), "is 16384 x 16384 pixels at 24 bits, more than the 256 MiB of pixel data read"},
      {PngStart(8193, 8192, 16, PNG_COLOR_TYPE_GRAY_ALPHA), "is 8193 x 8192 pixels at 32 bits, more than the 256 MiB"},
      {PngStart(4096, 2049, 8, PNG_COLOR_TYPE_GRAY, true),
       "is an interlaced picture of 4096 x 2049 pixels, more than the 8388608 pixels read of one"},
  };
  for (const Case& c : cases) {
    const auto result = imageio::DecodePng(c.file);
    ASSERT_TRUE(std::holds_alternative<Failure>(result));
    EXPECT_EQ(std::get<Failure>(result).kind, Failure::Kind::kTooLarge);
    EXPECT_EQ(std::get<Failure>(result).reason.rfind(c.reason, 0), 0u) << std::get<Failure>(result).reason;
  }
  // Just within: these are read (here they end before their pixels).
  for (const Bytes& file : {PngStart(16384, 16384, 8, PNG_COLOR_TYPE_GRAY), PngStart(4096, 2048, 16, PNG_COLOR_TYPE_RGB, true)}) {
    EXPECT_EQ(ReasonOf(imageio::DecodePng(file)).rfind("is damaged", 0), 0u);
  }
}

// Notes the rows it is given.
class RowOrder : public imageio::RowSink {
 public:
  void row(int y, const std::uint8_t* rgba) override {
    rows.push_back(y);
    firstPixels.push_back(rgba[0]);
  }
  std::vector<int> rows;
  std::vector<std::uint8_t> firstPixels;
};

TEST(RowSinks, RowsComeTopFirstEachOnceFromEveryKindOfImage) {
  const auto red = [](int, int y) { return std::vector<unsigned>{unsigned(y * 10), 0, 0, 255}; };
  PngLayout interlaced;
  interlaced.width = 9;
  interlaced.height = 11;
  interlaced.interlaced = true;
  interlaced.samples = red;
  IcoImage bitmap{9, 11, 24, {}, {}, {}, {}, {}};
  bitmap.colour = [](int, int y) { return Bgra{0, 0, std::uint8_t(y * 10), 255}; };
  const Bytes ico = BuildIco({bitmap});
  const std::pair<const char*, Bytes> files[] = {
      {"plain", MakeRgbaPng(9, 11, red)}, {"interlaced", MakePng(interlaced)}, {"bitmap", ico}};
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    imageio::MemorySource source(file);
    RowOrder order;
    if (imageio::Identify(file) == imageio::Format::kIco) {
      const auto entries = std::get<std::vector<imageio::IcoEntry>>(imageio::ReadIcoDirectory(source));
      ASSERT_FALSE(imageio::DecodeIcoEntry(source, entries[0], order));
    } else {
      ASSERT_FALSE(imageio::DecodePng(source, 0, file.size(), order));
    }
    std::vector<int> want(11);
    for (int y = 0; y < 11; ++y) want[static_cast<std::size_t>(y)] = y;
    EXPECT_EQ(order.rows, want);
    for (int y = 0; y < 11; ++y) EXPECT_EQ(order.firstPixels[static_cast<std::size_t>(y)], y * 10);
  }
}

TEST(FileSources, ReadWhatIsThereAndTellReadErrors) {
  char name[] = "/tmp/tesserak-source-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "0123456789", 10), 10);
  {
    imageio::FileSource source(::dup(fd), 10);
    std::uint8_t bytes[4] = {};
    EXPECT_TRUE(source.read(6, bytes, 4));
    EXPECT_EQ(std::string(bytes, bytes + 4), "6789");
    EXPECT_FALSE(source.read(7, bytes, 4)) << "past the end";
    EXPECT_EQ(source.error(), 0);
    ASSERT_EQ(::ftruncate(fd, 5), 0);
    EXPECT_FALSE(source.read(4, bytes, 4)) << "a file that got shorter";
    EXPECT_EQ(source.error(), 0);
  }
  ::close(fd);
  ::unlink(name);
  // A descriptor that cannot be read.
  const int written = ::open("/dev/null", O_WRONLY);
  imageio::FileSource unreadable(written, 10);
  std::uint8_t byte = 0;
  EXPECT_FALSE(unreadable.read(0, &byte, 1));
  EXPECT_EQ(unreadable.error(), EBADF);
}

}  // namespace
