// png2tes on inputs made to cost memory: text chunks that unpack to much,
// chunks that claim more than the file holds, pictures declared large and
// pictures large indeed; and the averaging of rows as they come.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <random>

#include "imageio/resample.h"
#include "tests/support/ico_writer.h"
#include "tests/imageio/png_maker.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The code stays -1 when the fork or the wait fails or a signal ended the program, so such a run
// never matches an expected exit code.
struct MeasuredRun {
  int code = -1;
  long peakKiB = 0;  // the most memory the process held at once
};

// The program run with arguments, standard error to errFile.
MeasuredRun RunMeasured(const std::vector<std::string>& args, const std::string& errFile) {
  // Each run gets a child process of its own, because wait4 then reports the memory of that run
  // alone. A figure over all children so far would keep the peak of an earlier, hungrier case.
  const pid_t child = ::fork();
  if (child == 0) {
    // The child leaves with _exit, not exit, so that it does not run the test program's exit
    // handlers or flush its copied buffers. 126 and 127 are codes that no case expects, so a
    // failed redirection or exec shows up as a wrong code.
    if (!std::freopen(errFile.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) ::_exit(126);
    // The pointers go into PNG2TES_PATH and the strings of args, which live until execv replaces
    // the process. execv leaves the strings unchanged, which is what makes the const_cast
    // acceptable.
    std::vector<char*> argv = {const_cast<char*>(PNG2TES_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(PNG2TES_PATH, argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  MeasuredRun run;
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in KiB, the unit the field is named for.
    run.peakKiB = usage.ru_maxrss;
  }
  return run;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Text chunks of a kind, each unpacking to 7.5 MiB: libpng's 8 MiB limit
// for one chunk would let each of them be kept.
Bytes TextChunks(const std::string& type, int count) {
  const Bytes text(15 * 512 * 1024, 'a');
  // size goes in as the room available and comes back from compress2 as the bytes used, so packed
  // is cut to it afterwards.
  uLongf size = ::compressBound(static_cast<uLong>(text.size()));
  Bytes packed(size);
  EXPECT_EQ(::compress2(packed.data(), &size, text.data(), static_cast<uLong>(text.size()), 9), Z_OK);
  packed.resize(size);
  // The lengths 9 and 12 are given because the heads hold zero bytes, at which a plain string
  // literal would end. zTXt has the keyword, its end and the method. iTXt has a flag for
  // compressed text, the method, and an empty language and translated keyword, each with its end.
  const std::string head = type == "zTXt" ? std::string("Comment\0\0", 9) : std::string("Comment\0\1\0\0\0", 12);
  const Bytes chunk = PngChunk(type, Join({Bytes(head.begin(), head.end()), packed}));
  Bytes out;
  // Twelve copies, as the test asks for, unpack to 12 x 7.5 = 90 MiB, far above the 16 MiB the
  // test allows, while the file itself stays small.
  for (int i = 0; i < count; ++i) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

// An 8 x 8 picture with chunks between its header and its image data.
Bytes SmallPngWith(const Bytes& chunks) {
  const Bytes file = MakeRgbaPng(8, 8, [](int x, int) {
    return std::vector<unsigned>{unsigned(x * 30), 0, 0, 255};
  });
  // The first 33 bytes are the 8 of the signature and the 25 of the header chunk: 4 for the
  // length, 4 for the type, 13 of data and 4 for the checksum. The extra chunks must follow it, as
  // the header has to come first.
  return Join({Bytes(file.begin(), file.begin() + 33), chunks, Bytes(file.begin() + 33, file.end())});
}

TEST(Png2tesLimits, HostileInputsCostNoMoreThanAFewMebibytes) {
  TempFolder dir;
  WriteBytes(dir / "small.png", SmallPngWith({}));
  WriteBytes(dir / "ztxt.png", SmallPngWith(TextChunks("zTXt", 12)));
  IcoImage inIco{8, 8, 32, {}, {}, {}, {}, {}};
  inIco.png = SmallPngWith(TextChunks("iTXt", 12));
  WriteBytes(dir / "itxt.ico", BuildIco({inIco}));
  // The chunk claims 0x7FFFFFFF bytes, the largest length PNG permits, and the file ends right
  // after its type. A reader that made room for the claim first would ask for 2 GiB.
  WriteBytes(dir / "claims.png", Join({PngStart(1, 1, 8, PNG_COLOR_TYPE_GRAY), {0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't'}}));
  const Bytes noData = Join({PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}), PngChunk("IEND", {})});
  // At 8 bits grey this is 16384 x 16384 = 256 MiB exactly, which is not more than the limit, so
  // reading starts and fails on the missing data with code 2. The RGBA picture declares 1 GiB and
  // the interlaced one at 64 bits 2 GiB, and both are refused with code 5.
  WriteBytes(dir / "declared.png", Join({PngStart(16384, 16384, 8, PNG_COLOR_TYPE_GRAY), noData}));
  WriteBytes(dir / "declared-rgba.png", Join({PngStart(16384, 16384, 8, PNG_COLOR_TYPE_RGB_ALPHA), noData}));
  WriteBytes(dir / "interlaced.png", Join({PngStart(16384, 16384, 16, PNG_COLOR_TYPE_RGB_ALPHA, true), noData}));
  // The entry itself gives 0 x 0, so the 16384 x 16384 in the expected message can only come from
  // the PNG inside.
  IcoImage hugeInIco{0, 0, 32, {}, {}, {}, {}, {}};
  hugeInIco.png = ReadBytes(dir / "declared-rgba.png");
  WriteBytes(dir / "declared.ico", BuildIco({hugeInIco}));
  // Packed at one bit this is 4.5 MiB of pixels, but 144 MiB at four bytes each. The case stays
  // under the memory limit only if the picture is never held whole in that form.
  WriteLargePng(dir / "one-bit.png", 6144, 6144, 1, PNG_COLOR_TYPE_GRAY, false,
                                   [](int, std::vector<std::uint8_t>& row) { std::fill(row.begin(), row.end(), 0); });

  // This run measures what the program needs in any case. It must succeed, since a run that
  // stopped early could give too low a base for the comparisons below.
  const MeasuredRun small = RunMeasured({dir / "small.png", dir / "small.TES"}, dir / "err");
  ASSERT_EQ(small.code, 0) << TextOf(dir / "err");
  struct Case {
    std::string input;
    std::vector<std::string> options;
    int code;
    std::string message;  // how the one line goes on after "png2tes: INPUT "
  };
  const Case cases[] = {
      {"ztxt.png", {}, 0, ""},
      {"itxt.ico", {}, 0, ""},
      {"claims.png", {}, 2, "is damaged: a chunk is longer than the rest of the file"},
      {"declared.png", {"--fit"}, 2, "is damaged: Not enough image data"},
      {"declared-rgba.png", {"--fit"}, 5, "is 16384 x 16384 pixels at 32 bits, more than the 256 MiB of pixel data read"},
      // Without --fit the limit is told too: --fit is suggested only where it would help.
      {"declared-rgba.png", {}, 5, "is 16384 x 16384 pixels at 32 bits, more than the 256 MiB of pixel data read"},
      {"declared.ico", {}, 5, "image 1 is 16384 x 16384 pixels at 32 bits, more than the 256 MiB of pixel data read"},
      {"declared.ico", {"--index", "1"}, 5, "image 1 is 16384 x 16384 pixels at 32 bits, more than the 256 MiB of pixel data read"},
      {"interlaced.png", {"--fit"}, 5, "is 16384 x 16384 pixels at 64 bits, more than the 256 MiB of pixel data read"},
      {"one-bit.png", {"--fit"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::vector<std::string> args = WithOptions({dir / c.input, dir / (c.input + ".TES")}, c.options);
    const MeasuredRun run = RunMeasured(args, dir / "err");
    EXPECT_EQ(run.code, c.code);
    // The whole of standard error is compared, so an extra warning fails the case as well, and a
    // successful run must print nothing.
    EXPECT_EQ(TextOf(dir / "err"), c.message.empty() ? "" : "png2tes: " + (dir / c.input) + " " + c.message + "\n");
    EXPECT_LT(run.peakKiB - small.peakKiB, 16 * 1024) << "KiB more than for an 8 x 8 picture";
  }
  const iconfile::ParseResult black = iconfile::Parse(ReadBytes(dir / "one-bit.png.TES"));
  ASSERT_TRUE(black.ok());
  for (const auto& column : black.image.cells) {
    for (const std::int16_t cell : column) ASSERT_EQ(cell, 0) << "the one-bit picture is black";
  }
}

// The averaging as it was done over a whole picture: the order of every sum
// that the output's bytes depend on.
imageio::Picture WholePictureAverage(const imageio::Picture& picture, int width, int height) {
  // Lists for each source index the targets it overlaps and by how much, in whole units on a line
  // of from * to. From 3 to 2, source 1 covers 2 to 4 and the targets 0 to 3 and 3 to 6, so it
  // gives 1 to each. The weights a target receives add up to from.
  const auto shares = [](int from, int to) {
    std::vector<std::vector<std::pair<int, double>>> out(static_cast<std::size_t>(from));
    for (std::int64_t s = 0; s < from; ++s) {
      const std::int64_t begin = s * to, end = (s + 1) * to;
      for (std::int64_t t = begin / from; t < to && t * from < end; ++t) {
        const std::int64_t overlap = std::min(end, (t + 1) * from) - std::max(begin, t * from);
        if (overlap > 0) out[static_cast<std::size_t>(s)].emplace_back(static_cast<int>(t), static_cast<double>(overlap));
      }
    }
    return out;
  };
  const auto columns = shares(picture.width, width), rows = shares(picture.height, height);
  std::vector<std::array<double, 4>> sums(static_cast<std::size_t>(width) * height, {0, 0, 0, 0});
  std::vector<std::array<double, 4>> row(static_cast<std::size_t>(width));
  for (int y = 0; y < picture.height; ++y) {
    // Each row is first averaged across and only then spread over the target rows. Floating-point
    // sums depend on their order, so changing this one could change a byte of the result.
    std::fill(row.begin(), row.end(), std::array<double, 4>{0, 0, 0, 0});
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      const double alpha = p[3];
      if (alpha == 0) continue;
      // Colours are summed multiplied by their alpha, so that a faint pixel counts for little.
      const double value[4] = {alpha, alpha * imageio::ToLinear(p[0]), alpha * imageio::ToLinear(p[1]),
                               alpha * imageio::ToLinear(p[2])};
      for (const auto& [target, weight] : columns[static_cast<std::size_t>(x)]) {
        for (int i = 0; i < 4; ++i) row[static_cast<std::size_t>(target)][i] += weight * value[i];
      }
    }
    for (const auto& [target, weight] : rows[static_cast<std::size_t>(y)]) {
      for (int x = 0; x < width; ++x) {
        for (int i = 0; i < 4; ++i) sums[static_cast<std::size_t>(target) * width + x][i] += weight * row[static_cast<std::size_t>(x)][i];
      }
    }
  }
  // The weights of one target add up to width x height of the source, so dividing by this gives
  // the mean alpha. The colours are divided by the alpha sum instead, which undoes their
  // weighting.
  const double area = static_cast<double>(picture.width) * picture.height;
  imageio::Picture out{width, height, {}};
  const auto round8 = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (const auto& sum : sums) {
    // Where every pixel was transparent there is no alpha to divide by, and the result is
    // transparent black.
    if (sum[0] <= 0) {
      out.rgba.insert(out.rgba.end(), {0, 0, 0, 0});
      continue;
    }
    out.rgba.insert(out.rgba.end(), {round8(imageio::ToSrgb(sum[1] / sum[0])), round8(imageio::ToSrgb(sum[2] / sum[0])),
                                     round8(imageio::ToSrgb(sum[3] / sum[0])), round8(sum[0] / area)});
  }
  return out;
}

// The seed is fixed, so each run compares the same pictures. The shapes cover uneven steps both
// ways (97 x 61 to 40 x 25), whole blocks (81 x 81 to 27 x 27) and a single output row.
TEST(Png2tesLimits, AveragingRowsAsTheyComeGivesTheSameBytesAsTheWholePicture) {
  std::mt19937 random(20);
  struct Shape {
    int width, height, columns, rows;
  };
  for (const Shape shape : {Shape{97, 61, 40, 25}, Shape{40, 400, 4, 40}, Shape{1000, 3, 40, 1}, Shape{81, 81, 27, 27}}) {
    SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
    imageio::Picture picture{shape.width, shape.height, {}};
    // Runs of one colour, transparent pixels, and noise.
    std::array<std::uint8_t, 4> pixel{};
    for (int i = 0; i < shape.width * shape.height; ++i) {
      if (random() % 5 == 0) {
        for (auto& c : pixel) c = static_cast<std::uint8_t>(random());
        // Only the alpha is cleared, so the pixel keeps random colour bytes that must not leak
        // into the average.
        if (random() % 4 == 0) pixel[3] = 0;
      }
      picture.rgba.insert(picture.rgba.end(), pixel.begin(), pixel.end());
    }
    EXPECT_EQ(imageio::Resample(picture, shape.columns, shape.rows).rgba,
              WholePictureAverage(picture, shape.columns, shape.rows).rgba);
  }
}

}  // namespace
}  // namespace tesserak::testing
