/*
 * Turns a named input or standard input into a parsed icon or an open descriptor, and a failure
 * into one line and an exit code on the console. Icons are read whole under a size bound and then
 * parsed. Pictures are handed over as descriptors: a regular file directly, a pipe or standard
 * input by way of an anonymous temporary copy, which gives the reader a seekable file of known
 * size. An empty result means that the failure has already been reported, so callers add no line
 * of their own.
 */
#include "cli/inputs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fileio/reading.h"

namespace tesserak::cli {
namespace {

std::string SizeText(std::size_t bytes) {
  // Whole multiples of 1 MiB are shown in MiB: 2097152 gives "2 MiB", 1500000 gives "1500000
  // bytes".
  return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB" : std::to_string(bytes) + " bytes";
}

// Why the icon file could not be read whole.
std::string ReadDamageText(const fileio::ReadResult& read) {
  // The size is spelled out in the text, so it has to change together with kMaxIconFileSize.
  if (read.error == EFBIG) return "is damaged: larger than 1 MiB";
  if (read.error != 0) return std::string("is damaged: unreadable (") + std::strerror(read.error) + ")";
  return "is damaged: not a regular file or a pipe";
}

// A file for the copy of a stream: no name (O_TMPFILE), or one removed at
// once; only this user may read it.
int AnonymousFile() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  // With O_TMPFILE, O_EXCL means that the file can never be linked to a name later. Not every file
  // system supports O_TMPFILE; where this open fails, the named file below takes its place.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = (folder / "tesserak-input-XXXXXX").string();
  // mkostemp writes the chosen name over the X's in pattern, which is why unlink can use the same
  // string. The descriptor keeps the data alive until it is closed.
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

int CannotOpen(ReportConsole& console, const std::string& shown, fileio::ReadStatus status, int error, std::size_t limit) {
  // Tested before the status, because an input that is too large has an exit code of its own.
  if (error == EFBIG) return console.fail(kExitRefused, shown + " is larger than the " + SizeText(limit) + " read");
  std::string reason;
  if (error == EISDIR) {
    reason = "it is a folder";
  } else if (status == fileio::ReadStatus::kDamaged) {
    // Devices are refused before any read, with no error.
    reason = error != 0 ? "a read error" : "it is not a regular file or a pipe";
  } else {
    // An error of 0 would print as a success, so a missing file is assumed instead.
    reason = std::strerror(error != 0 ? error : ENOENT);
  }
  return console.fail(kExitCannotOpen, "cannot open " + shown + ": " + reason);
}

// The stream at fd copied to an anonymous file, rewound.
std::optional<OpenedInput> Copied(ReportConsole& console, int fd, const std::string& shown, std::size_t limit) {
  const int copy = AnonymousFile();
  if (copy < 0) {
    console.fail(kExitCannotOpen, "cannot open " + shown + ": no temporary file for it (" + std::strerror(errno) + ")");
    return std::nullopt;
  }
  const fileio::CopyResult copied = fileio::CopyStreamBounded(fd, copy, limit);
  // The copying leaves the file offset at the end; without the rewind the caller would read
  // nothing.
  if (copied.status != fileio::ReadStatus::kOk || ::lseek(copy, 0, SEEK_SET) != 0) {
    // Taken before close, which may change errno. After a good copy only lseek can have failed,
    // and its reason is in errno.
    const int error = copied.status == fileio::ReadStatus::kOk ? errno : copied.error;
    ::close(copy);
    // A failure to write the copy is told apart from a failure to read the stream, so that the
    // line names the right side.
    if (copied.status == fileio::ReadStatus::kCannotWrite) {
      console.fail(kExitCannotOpen, "cannot open " + shown + ": its temporary copy failed (" + std::strerror(error) + ")");
    } else if (error == EFBIG) {
      CannotOpen(console, shown, copied.status, error, limit);
    } else {
      CannotRead(console, shown, error);
    }
    return std::nullopt;
  }
  return OpenedInput{copy, copied.size};
}

}  // namespace

std::string InputName(const std::string& name) { return name == kStandardStream ? "standard input" : name; }

std::optional<iconfile::IconImage> ReadIconInput(ReportConsole& console, const std::string& name, int standardInput) {
  const std::string shown = InputName(name);
  const fileio::ReadResult read =
      name == kStandardStream ? fileio::ReadStreamBounded(standardInput, iconfile::kMaxIconFileSize)
                              : fileio::ReadFileBounded(name, iconfile::kMaxIconFileSize, fileio::PipeReading::kRead);
  if (read.status == fileio::ReadStatus::kCannotOpen) {
    console.fail(kExitCannotOpen,
                 "cannot open " + shown + ": " + (read.error == EISDIR ? "it is a folder" : std::strerror(read.error)));
    return std::nullopt;
  }
  if (read.status != fileio::ReadStatus::kOk) {
    console.fail(kExitDamaged, shown + " " + ReadDamageText(read));
    return std::nullopt;
  }
  const iconfile::ParseResult icon = iconfile::Parse(read.bytes);
  if (!icon.ok()) {
    console.fail(kExitDamaged, shown + " " + std::string(iconfile::ParseProblemText(icon.error)));
    return std::nullopt;
  }
  return icon.image;
}

std::optional<OpenedInput> OpenPictureInput(ReportConsole& console, const std::string& name, std::size_t limit,
                                            int standardInput) {
  const std::string shown = InputName(name);
  // Copied even if standard input is redirected from a regular file. The descriptor stays open, as
  // it belongs to the caller.
  if (name == kStandardStream) return Copied(console, standardInput, shown, limit);
  const fileio::OpenedFile file = fileio::OpenFileBounded(name, limit, fileio::PipeReading::kRead);
  if (file.status != fileio::ReadStatus::kOk) {
    CannotOpen(console, shown, file.status, file.error, limit);
    return std::nullopt;
  }
  // The descriptor passes to the caller, who closes it. On the path below the caller gets the
  // copy's descriptor instead, and the pipe's is closed here whether or not the copying worked.
  if (file.regular) return OpenedInput{file.fd, file.size};
  auto copied = Copied(console, file.fd, shown, limit);
  ::close(file.fd);
  return copied;
}

int CannotRead(ReportConsole& console, const std::string& name, int error) {
  return console.fail(kExitCannotOpen, "cannot read " + name + ": " + std::strerror(error));
}

}  // namespace tesserak::cli
