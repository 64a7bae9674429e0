/*
 * Drives the icon converter in process through RunConverter, with string streams in place of the
 * console and a temporary directory for the files, and checks exit code, printed text and what is
 * left on disk. A test typically builds icon bytes with BuildIco, stores them with Put, calls Run
 * and inspects the Outcome. The exit codes pinned here are 0 for success, 1 for an input that
 * cannot be opened, 2 for an unsupported image, 3 for an output that cannot be created, 4 for
 * damaged data, 253 for a wrong file type, 254 for a bad or absent index and 255 for usage. Helper
 * functions for parsing the index, naming the output and wording the colour count are also tested
 * directly.
 */
#include "ico2tes/ico2tes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "iconfile/icon_codec.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ico_writer.h"
#include "tests/support/temp_dir.h"

namespace tesserak::ico2tes {
namespace {

namespace fs = std::filesystem;
using testing::BuildIco;
using testing::IcoImage;
using testing::StandardPalette;
using Bytes = std::vector<std::uint8_t>;

// Ends in an empty line, and that first "\n\n" is what Outcome::tail() searches for, so an earlier
// blank line in the banner would shift what tail() returns.
const std::string kBanner =
    "ICO-to-TES Icon Format Converter (Version 1.0 Release 1999.8)\n"
    "Written by Qorvin for the Tesserak icon editor.\n"
    "\n";

// Result of one run. The code starts at -1, which no test expects, so a value that was not filled
// in cannot pass for success.
struct Outcome {
  int code = -1;
  std::string console;
  // The console after the banner.
  std::string tail() const { return console.substr(console.find("\n\n") + 2); }
  // Needs a console that is not empty and ends in a line feed, as the last character is dropped
  // unchecked. With a single line rfind gives npos, and npos + 1 wraps to 0, so the whole line is
  // returned.
  std::string lastLine() const {
    const std::string text = console.substr(0, console.size() - 1);  // without its line end
    return text.substr(text.rfind('\n') + 1);
  }
};

// Fixture whose helpers work inside dir_, the temporary directory; tests compare Entries() with an
// exact set of names, so stray files there count as failures.
class ConverterRun : public fileio::TempDir {
 protected:
  std::string Put(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the converter opens the path. An existing file of that name is truncated, which lets loops
    // reuse one name.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  static Bytes Read(const fs::path& path) { return testing::ReadBytes(path); }
  std::set<std::string> Entries() const { return TempDir::Entries(dir_); }
  // A test that passes no input gives an empty stream, so a prompt meets the end of input at once
  // instead of waiting. The ops parameter lets a test make a chosen file operation fail.
  static Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
                     fileio::FileOps& ops = fileio::SystemFileOps()) {
    std::istringstream in(input);
    std::ostringstream out;
    Outcome outcome;
    outcome.code = RunConverter(args, in, out, ops);
    outcome.console = out.str();
    return outcome;
  }
};

// The pixels are diagonal stripes of the palette indices 0 to 15. Above 8 bits the palette stays
// empty, because those depths store colours directly.
IcoImage Plain(int width, int height, int bits = 4) {
  IcoImage image{width, height, bits, {}, [](int x, int y) { return (x + y) % 16; }};
  if (bits <= 8) image.palette = StandardPalette();
  return image;
}

// Three images told apart by their sizes.
Bytes ThreeImages() { return BuildIco({Plain(8, 8), Plain(16, 16), Plain(24, 24)}); }

TEST_F(ConverterRun, UsageWithoutArguments) {
  const Outcome outcome = Run({});
  EXPECT_EQ(outcome.code, 255);
  EXPECT_EQ(outcome.console, kBanner +
                                 "Convert 32x32 (or below) Windows icons to 40x40 TES icons.\n"
                                 "Support 16 and 256 colors Windows icons.\n"
                                 "\n"
                                 "Usage: ico2tes filename.ICO [Icon Index]\n"
                                 "\n"
                                 "Note: For file that contains multiple icons, you may specify\n"
                                 "      the icon index number you want to convert at command line.\n"
                                 "      Otherwise by default, you will be prompted during conversion.\n"
                                 "      Valid numbers for [Icon Index] are from 1 to 65536.\n"
                                 "\n"
                                 "For further assistance, please e-mail to me <qorvin@tesserak.example>\n"
                                 "For inquiries about Tesserak, e-mail to <qorvin@tesserak.example>\n");
}

// --help and --version only as the one argument; with another argument each
// is a file name as the specified command line has it.
TEST_F(ConverterRun, HelpAndVersionAsTheOnlyArgument) {
  const Outcome usage = Run({});
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.console, usage.console);
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.console,
            "ico2tes (Tesserak) 1.22\nCopyright (C) 2026 Qorvin\n"
            "License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  // Shortened or single-dash forms are not options either: "-h" and "--hel" are opened as files,
  // and fail with code 1 because no such file exists.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help", "2"}, {"--version", "1"}, {"-h"}, {"--hel"}}) {
    SCOPED_TRACE(args[0]);
    const Outcome run = Run(args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.console, kBanner + "Error: Unable to open file - " + args[0] + "\n");
  }
}

TEST_F(ConverterRun, ConvertsAndReportsTheImage) {
  IcoImage image = Plain(16, 16);
  // One pixel off the diagonal, so exchanging x and y would move it from column 3, row 1 and fail
  // the comparison below.
  image.pixel = [](int x, int y) { return x == 3 && y == 1 ? 9 : 0; };
  const std::string input = Put("disk.ico", BuildIco({image}));
  const Outcome outcome = Run({input, "7"});  // one image: the index is ignored
  EXPECT_EQ(outcome.code, 0);
  const std::string output = (dir_ / "disk.TES").string();
  EXPECT_EQ(outcome.console, kBanner + "Size:  16 x 16\nColor: 4 bit (16 colors)\n\nConversion completed - " + output + "\n");
  const Bytes written = Read(output);
  EXPECT_EQ(written.size(), iconfile::kFileSize);
  const iconfile::ParseResult parsed = iconfile::Parse(written);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.image.backColour, 0);
  iconfile::IconCells expected{};
  // Cells are indexed by column and then row. Palette index 9 of the standard palette becomes
  // colour 12, not 9, while the index 0 background stays 0.
  expected[3][1] = 12;
  EXPECT_EQ(parsed.image.cells, expected);
  // Identical to what the editor writes for the same cells.
  EXPECT_EQ(written, iconfile::Serialize(0, expected));
}

TEST_F(ConverterRun, ChoosesTheImageByArgument) {
  const std::string input = Put("three.ico", ThreeImages());
  // The images are 8, 16 and 24 pixels wide, so the printed size tells which was taken: "$02"
  // after a tab is hexadecimal 2 and must report 16 x 16.
  for (auto [arg, size] : {std::pair{"3", "24"}, {"+3", "24"}, {"$3", "24"}, {"  2", "16"}, {"\t$02", "16"}, {"1", "8"}}) {
    const Outcome outcome = Run({input, arg});
    EXPECT_EQ(outcome.code, 0) << arg;
    EXPECT_NE(outcome.console.find(std::string("Size:  ") + size + " x " + size + "\n"), std::string::npos) << arg;
  }
  // 259 is 256 + 3, so an index cut to one byte would pass as 3. The last value does not fit in 64
  // bits. Blanks are accepted before the number but not after it, hence "2 " fails.
  for (const char* arg : {"0", "4", "2x", "-1", "259", "2 ", "", "$", "+", "$g", "3.0", "99999999999999999999"}) {
    const Outcome outcome = Run({input, arg});
    EXPECT_EQ(outcome.code, 254) << arg;
    EXPECT_EQ(outcome.tail(), std::string("Invalid input for icon index number - ") + arg + "\n") << arg;
  }
  // The accepted runs replace the same three.TES, and the refused ones add nothing to the
  // directory.
  EXPECT_EQ(Entries(), (std::set<std::string>{"three.ico", "three.TES"}));
}

// Accepted text is optional blanks, an optional plus, an optional $ for hexadecimal, then digits
// up to the end, with a value from 1 to count. With count 12, "+$B" gives 11; a minus is refused
// even in "-0".
TEST(ParseIconIndex, Grammar) {
  struct Case {
    const char* text;
    std::uint32_t count;
    std::optional<std::uint32_t> index;
  };
  // 4294967297 and $100000001 are both 2^32 + 1: arithmetic that wraps at 32 bits would turn them
  // into the valid index 1.
  const Case cases[] = {
      {"3", 3, 3},          {"+3", 3, 3},        {"$3", 3, 3},         {"$a", 12, 10},      {"$A", 12, 10},
      {"+$B", 12, 11},      {" \t 1", 3, 1},     {"007", 9, 7},        {"65535", 65535, 65535},
      {"0", 3, {}},         {"4", 3, {}},        {"-1", 3, {}},        {"-$1", 3, {}},      {"-0", 3, {}},
      {"259", 3, {}},       {"2x", 3, {}},       {"2 ", 3, {}},        {"", 3, {}},         {" ", 3, {}},
      {"$", 3, {}},         {"+-1", 3, {}},      {"$$1", 3, {}},       {"1$", 3, {}},       {"0x1", 3, {}},
      {"4294967297", 3, {}}, {"$100000001", 3, {}}, {"1e0", 3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIconIndex(c.text, c.count), c.index) << '"' << c.text << '"';
}

TEST_F(ConverterRun, PromptsUntilAnAnswerIsAccepted) {
  const std::string input = Put("three.ico", ThreeImages());
  const std::string prompt = "Please specify which icon you want to convert (1-3): ";
  // Five answers are refused before the final 2: an empty line, abc, 9, a 2 with a trailing blank,
  // and the long one. Uncut, the long answer would be valid, since leading blanks are allowed.
  const Outcome outcome = Run({input}, "\nabc\n9\n2 \n" + std::string(300, ' ') + "2\n2\n");
  EXPECT_EQ(outcome.code, 0);
  std::string expected = "There are 3 icons in " + input + "\n";
  for (int i = 0; i < 6; ++i) expected += prompt;  // the long answer is cut to its 255 blanks
  expected += "\nSize:  16 x 16\n";
  EXPECT_EQ(outcome.tail().substr(0, expected.size()), expected);
}

// An answer of size bytes, then "2" on the next line; it ends the input
// early, and says so, once the process has grown by more than limit bytes:
// the reader held what it read instead of passing over it.
class EndlessAnswer : public std::streambuf {
 public:
  // chunk_ is declared first and so is zeroed before start_ is measured, which keeps this object's
  // own buffer out of the growth. Reordering the members would change that.
  EndlessAnswer(std::uint64_t size, std::uint64_t limit) : left_(size), limit_(limit), start_(ResidentBytes()) {
    chunk_.fill('7');
  }
  bool held() const { return held_; }
  // False when the memory figure could not be read. ResidentBytes() then gives 0, the limit might
  // never trip, and held() would prove nothing, so a test must check this first.
  bool measures() const { return start_ > 0; }

 protected:
  // Called when the reader has used up the current chunk. The same 64 KiB buffer is handed out
  // again and again, so 256 MiB takes 4096 refills without growth on this side; memory is measured
  // before each refill.
  int_type underflow() override {
    // Once the limit is passed the end of input is permanent, even if the process shrinks again.
    if (held_) return traits_type::eof();
    if (ResidentBytes() > start_ + limit_) {
      held_ = true;
      return traits_type::eof();
    }
    if (left_ == 0) {
      if (tailDone_) return traits_type::eof();
      tailDone_ = true;
      // Static because the get area keeps pointing into it after this call returns. The length 3
      // leaves out the terminating zero.
      static char tail[] = "\n2\n";
      setg(tail, tail, tail + 3);
      return traits_type::to_int_type(tail[0]);
    }
    // The last chunk may be shorter than the buffer; without the minimum, left_ would wrap below
    // zero and the answer would hardly end.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, chunk_.size()));
    left_ -= n;
    setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  // Read without the heap, which would grow by itself under a sanitizer.
  static std::uint64_t ResidentBytes() {
    // Zero-filled, and read with one byte to spare, so the text is terminated for sscanf whatever
    // length arrives.
    char text[128] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY);
    const ssize_t got = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
    if (fd >= 0) ::close(fd);
    unsigned long long size = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
    // The second field of statm counts resident pages, hence the multiplication by the page size.
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  }

  std::array<char, 64 * 1024> chunk_{};
  std::uint64_t left_;
  std::uint64_t limit_;
  std::uint64_t start_;
  bool held_ = false;
  bool tailDone_ = false;
};

TEST_F(ConverterRun, ALongAnswerIsPassedOverNotHeld) {
  const std::string input = Put("three.ico", ThreeImages());
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // The answer is eight times the permitted growth, so a reader that stores it trips the limit
  // well before the end, while ordinary allocation noise stays below it.
  EndlessAnswer answer(256 * kMiB, 32 * kMiB);
  ASSERT_TRUE(answer.measures());
  std::istream in(&answer);
  std::ostringstream out;
  const int code = RunConverter({input}, in, out);
  EXPECT_FALSE(answer.held()) << "the process grew by more than 32 MiB while reading a 256 MiB answer";
  EXPECT_EQ(code, 0);
  const std::string prompt = "Please specify which icon you want to convert (1-3): ";
  // Two prompts directly before the report show that the answer of sevens was refused and the 2 on
  // the next line was taken.
  EXPECT_NE(out.str().find(prompt + prompt + "\nSize:  16 x 16\n"), std::string::npos) << out.str();
}

TEST_F(ConverterRun, PromptWithoutAnAnswer) {
  const std::string input = Put("three.ico", ThreeImages());
  const std::string prompt = "Please specify which icon you want to convert (1-3): ";
  // Empty input ends at the first prompt. "0\nx\n" uses up two prompts with refused answers, and
  // the third meets the end, which gives three in the output.
  for (const std::string& stdinText : {std::string(""), std::string("0\nx\n")}) {
    const Outcome outcome = Run({input}, stdinText);
    EXPECT_EQ(outcome.code, 254);
    const std::string prompts = stdinText.empty() ? prompt : prompt + prompt + prompt;
    EXPECT_EQ(outcome.tail(), "There are 3 icons in " + input + "\n" + prompts + "\nError: No icon index given.\n");
  }
  // The last answer may lack its line end.
  EXPECT_EQ(Run({input}, "3").code, 0);
}

TEST_F(ConverterRun, RefusedImagesPrintTheirReport) {
  struct Case {
    IcoImage image;
    const char* report;
  };
  // Above 40 pixels in one direction is enough for refusal, as 41 x 16 shows. 256 appears as 0
  // because the size field is a single byte. The last three cases have an accepted size but an
  // unsupported depth.
  const Case cases[] = {
      {Plain(48, 48), "Size:  48 x 48\nColor: 4 bit (16 colors)\n"},
      {Plain(41, 16, 8), "Size:  41 x 16\nColor: 8 bit (256 colors)\n"},
      {Plain(256, 256), "Size:  0 x 0\nColor: 4 bit (16 colors)\n"},
      {IcoImage{16, 16, 1, {{}, {255, 255, 255, 0}}, [](int x, int) { return x % 2; }}, "Size:  16 x 16\nColor: 1 bit (2 colors)\n"},
      {Plain(16, 16, 24), "Size:  16 x 16\nColor: 24 bit (16777216 colors)\n"},
      {Plain(32, 32, 32), "Size:  32 x 32\nColor: 32 bit (4294967296 colors)\n"},
  };
  for (const Case& c : cases) {
    const std::string input = Put("refused.ico", BuildIco({c.image}));
    const Outcome outcome = Run({input});
    EXPECT_EQ(outcome.code, 2) << c.report;
    // The size and colour lines come before the error, so the report must be printed before the
    // image is judged.
    EXPECT_EQ(outcome.tail(), std::string(c.report) + "\nError: Invalid or unsupported Windows icon format.\n");
    EXPECT_EQ(Entries(), std::set<std::string>{"refused.ico"});
  }
}

TEST_F(ConverterRun, ColourCountsOfLargeBitCounts) {
  EXPECT_EQ(ColourCountText(0), "1");
  EXPECT_EQ(ColourCountText(31), "2147483648");
  // 2^63 is the largest power of two that fits in an unsigned 64-bit number; from 64 bits on the
  // text changes to a word instead of shifting out of range.
  EXPECT_EQ(ColourCountText(63), "9223372036854775808");
  EXPECT_EQ(ColourCountText(64), "many");
  EXPECT_EQ(ColourCountText(65535), "many");
  Bytes file = BuildIco({Plain(16, 16)});
  file[6 + 16 + 14] = 0x40;  // bit count 64 in the bitmap header
  const Outcome outcome = Run({Put("wide.ico", file)});
  EXPECT_EQ(outcome.code, 2);
  EXPECT_NE(outcome.console.find("Color: 64 bit (many colors)\n"), std::string::npos);
}

// Every failure: its exit code, its line, and no output file.
TEST_F(ConverterRun, FailuresLeaveNoOutput) {
  const Bytes good = BuildIco({Plain(15, 15)});
  Bytes typeTwo = good;
  typeTwo[2] = 2;
  Bytes offsetPastEnd = good;
  // Bytes 12 and 13 of the entry are the low half of its little-endian image offset. Setting it to
  // the file size points exactly one past the last byte.
  offsetPastEnd[6 + 12] = static_cast<std::uint8_t>(good.size());
  offsetPastEnd[6 + 13] = static_cast<std::uint8_t>(good.size() >> 8);
  Bytes noImages = good;
  noImages.resize(6);
  noImages[4] = 0;
  Bytes countTooHigh = good;
  // The file still has one entry, so entry 2 is read from the bitmap header at byte 22. Its offset
  // field covers header bytes 12 to 15, where the bit count 4 forms the upper half, giving at
  // least 262144, far past the end.
  countTooHigh[4] = 2;
  // A row of 15 pixels at 4 bits takes 60 bits, stored as 8 bytes, so the pixels end at 6 + 16 +
  // 40 + 64 + 120 = 246. The mask after them is not counted.
  const std::size_t pixelsEnd = 6 + 16 + 40 + 64 + 8 * 15;
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> extra;
    int code;
    const char* line;
  };
  const char* const damaged = "Error: Damaged or truncated Windows icon file - ";
  const std::vector<Case> cases = {
      {"cursor.ico", typeTwo, {}, 253, "Error: This is not a Windows icon file."},
      {"tiny.ico", Bytes{0, 0, 1}, {}, 4, damaged},
      {"empty.ico", Bytes{}, {}, 4, damaged},
      {"noimages.ico", noImages, {}, 4, damaged},
      {"header.ico", Bytes(good.begin(), good.begin() + 6 + 16 + 39), {}, 4, damaged},
      {"palette.ico", Bytes(good.begin(), good.begin() + 6 + 16 + 40 + 60), {}, 4, damaged},
      {"pixels.ico", Bytes(good.begin(), good.begin() + pixelsEnd - 1), {}, 4, damaged},
      {"offset.ico", offsetPastEnd, {}, 4, damaged},
      {"entry.ico", countTooHigh, {"2"}, 4, damaged},
  };
  for (const Case& c : cases) {
    const std::string input = Put(c.name, c.bytes);
    std::vector<std::string> args{input};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.code, c.code) << c.name;
    // Messages with code 4 end in the input path, which is known only at run time, so the table
    // holds just their beginning.
    const std::string line = c.code == 4 ? std::string(damaged) + input : std::string(c.line);
    EXPECT_EQ(outcome.lastLine(), line) << c.name;
    // With the input gone the directory must be empty, so a partial output or a leftover temporary
    // file would be noticed.
    fs::remove(input);
    EXPECT_TRUE(Entries().empty()) << c.name;
  }

  const std::string missing = (dir_ / "missing.ico").string();
  EXPECT_EQ(Run({missing}).tail(), "Error: Unable to open file - " + missing + "\n");
  EXPECT_EQ(Run({missing}).code, 1);
  // A directory counts as a file that cannot be opened, code 1, whereas /dev/zero below is
  // reported as damaged, code 4.
  fs::create_directory(dir_ / "folder.ico");
  EXPECT_EQ(Run({(dir_ / "folder.ico").string()}).code, 1);
  EXPECT_EQ(Run({"/dev/zero"}).code, 4);
  EXPECT_EQ(Run({"/dev/zero"}).lastLine(), std::string(damaged) + "/dev/zero");
  // Refused without being read: a pipe with no writer, and a (sparse) file
  // past the size limit that starts as a valid icon file.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.ico").c_str(), 0600), 0);
  EXPECT_EQ(Run({(dir_ / "pipe.ico").string()}).code, 4);
  const std::string huge = Put("huge.ico", good);
  fs::resize_file(huge, kMaxIcoFileSize + 1);
  EXPECT_EQ(Run({huge}).code, 4);
  // The limit itself is still accepted, one byte more is not. Resizing leaves the icon at the
  // start intact and only changes the unused tail, so this size converts.
  fs::resize_file(huge, kMaxIcoFileSize);
  EXPECT_EQ(Run({huge}).code, 0);
  fs::remove(huge);
  fs::remove(dir_ / "huge.TES");
  fs::remove(dir_ / "pipe.ico");
  EXPECT_EQ(Entries(), std::set<std::string>{"folder.ico"});
}

TEST_F(ConverterRun, NeverWritesOverItsInput) {
  const Bytes good = BuildIco({Plain(16, 16)});
  // The input already ends in .TES, so the derived output name is the input itself and creation
  // must be refused with code 3.
  const std::string sameName = Put("icon.TES", good);
  Outcome outcome = Run({sameName});
  EXPECT_EQ(outcome.code, 3);
  EXPECT_EQ(outcome.lastLine(), "Error: Unable to create file - " + sameName);
  EXPECT_EQ(Read(sameName), good);

  // Spelt differently: the output name is a link to the input.
  const std::string input = Put("real.ico", good);
  fs::create_symlink("real.ico", dir_ / "alias.TES");
  outcome = Run({(dir_ / "alias.ico").string()});
  EXPECT_EQ(outcome.code, 1);  // no alias.ico
  // Now both names lead to real.ico although their texts differ, so comparing path strings would
  // miss the clash. The link must survive too, since replacing it would also count as writing.
  fs::create_symlink("real.ico", dir_ / "alias.ico");
  outcome = Run({(dir_ / "alias.ico").string()});
  EXPECT_EQ(outcome.code, 3);
  EXPECT_EQ(Read(input), good);
  EXPECT_TRUE(fs::is_symlink(dir_ / "alias.TES"));
}

class FailingRename : public fileio::FileOps {
 public:
  // The comma expression sets errno first and then returns -1, as the system call does on failure.
  // The other operations are inherited unchanged.
  int rename(const fs::path&, const fs::path&) override { return errno = EIO, -1; }
};

TEST_F(ConverterRun, FailedWritesKeepTheOldOutput) {
  const std::string input = Put("icon.ico", BuildIco({Plain(16, 16)}));
  const Bytes old{'o', 'l', 'd'};
  const std::string output = Put("icon.TES", old);
  FailingRename ops;
  const Outcome outcome = Run({input}, "", ops);
  EXPECT_EQ(outcome.code, 3);
  EXPECT_EQ(outcome.lastLine(), "Error: Unable to create file - " + output);
  EXPECT_EQ(Read(output), old);
  // An exact listing, so a temporary file left behind by the failed rename would fail here.
  EXPECT_EQ(Entries(), (std::set<std::string>{"icon.ico", "icon.TES"}));

  fs::remove(output);
  // A directory now holds the output name; the run must report code 3 and leave it in place.
  fs::create_directory(output);
  EXPECT_EQ(Run({input}).code, 3);
  EXPECT_TRUE(fs::is_directory(output));
}

TEST_F(ConverterRun, ReadOnlyInputsConvert) {
  const std::string input = Put("ro.ico", BuildIco({Plain(16, 16)}));
  // Leaves just the owner's read bit, so for an ordinary user a converter that opened its input
  // for writing would fail.
  fs::permissions(input, fs::perms::owner_read);
  EXPECT_EQ(Run({input}).code, 0);
  EXPECT_TRUE(fs::exists(dir_ / "ro.TES"));
}

TEST(OutputNameFor, Rules) {
  // The name is cut at the first dot after the last slash, so A.B.ICO gives A.TES and .hidden.ico
  // gives .TES, while the dot in dir.v2 is kept. Without a dot, .TES is appended.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\ICONS\\DISK.ICO", "C:\\ICONS\\DISK.TES"},
      {"ICONS\\MY.ICO", "ICONS\\MY.TES"},
      {"icons/my.ico", "icons/my.TES"},
      {"FOLDER", "FOLDER.TES"},
      {"A.B.ICO", "A.TES"},
      {"A:B.ICO", "A:B.TES"},
      {"dir.v2/icon", "dir.v2/icon.TES"},
      {"dir.v2/icon.ico", "dir.v2/icon.TES"},
      {"./x.ico", "./x.TES"},
      {"a/.hidden.ico", "a/.TES"},
      {"sub/", "sub/.TES"},
      {"averyveryverylongname.ico", "averyveryverylongname.TES"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(OutputNameFor(in), out) << in;
  // 165 characters in total, to show that neither the folder part nor the name is shortened.
  const std::string deep = std::string(70, 'd') + "/" + std::string(90, 'n') + ".ico";
  EXPECT_EQ(OutputNameFor(deep), std::string(70, 'd') + "/" + std::string(90, 'n') + ".TES");
}

}  // namespace
}  // namespace tesserak::ico2tes
