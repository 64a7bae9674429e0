// The safe writer's guards: a name that must not be replaced, ACLs and
// extended attributes carried over, links of /proc never followed, and
// writes to a pipe whose reader has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "fileio/safe_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/child_process.h"

namespace tesserak::fileio {
namespace {

// Counts the temporary files made; can make the target appear while the
// temporary file is synced, as another program might.
class SpyOps : public FileOps {
 public:
  int create(const fs::path& path, unsigned mode) override {
    // Counted before the call, so an attempt that fails counts as well.
    ++creates;
    return FileOps::create(path, mode);
  }
  int sync(int fd) override {
    // By the time of the sync, the early look at the target is over and the rename is still to
    // come, so the file appears between the two. An empty path turns this off.
    if (!appearing.empty()) std::ofstream(appearing) << "appeared";
    return FileOps::sync(fd);
  }
  int copyAttributes(const fs::path& from, int to) override {
    if (refuseAttributes) return errno = EPERM, -1;
    return FileOps::copyAttributes(from, to);
  }

  int creates = 0;
  fs::path appearing;
  bool refuseAttributes = false;
};

using KeepExistingTest = TempDir;

TEST_F(KeepExistingTest, ANameInUseIsNeverReplaced) {
  SpyOps spy;
  ASSERT_TRUE(WriteFileSafely(dir_ / "new.png", AsBytes("new"), spy, ExistingFile::kKeep).ok);
  EXPECT_EQ(ReadText(dir_ / "new.png"), "new");

  WriteFile(dir_ / "old.png", "old");
  fs::create_symlink("nowhere.png", dir_ / "dangling.png");
  fs::create_directory(dir_ / "folder.png");
  // A dangling link counts as a name in use although nothing lies behind it. A folder gives its
  // own error, EISDIR.
  const std::pair<const char*, int> cases[] = {{"old.png", EEXIST}, {"dangling.png", EEXIST}, {"folder.png", EISDIR}};
  for (const auto& [name, error] : cases) {
    SCOPED_TRACE(name);
    // The same spy has already counted the temporary file of the first write, and the count has to
    // be 0 for each name.
    spy.creates = 0;
    const WriteResult result = WriteFileSafely(dir_ / name, AsBytes("new"), spy, ExistingFile::kKeep);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedStep, WriteStep::kCreate);
    EXPECT_EQ(result.error, error);
    EXPECT_EQ(spy.creates, 0) << "nothing written, not even a temporary file";
  }
  EXPECT_EQ(ReadText(dir_ / "old.png"), "old");
  // fs::exists follows links, so it is asked about the link's end, nowhere.png, which a write
  // through dangling.png would have made.
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.png")) << "the link is not written through";

  // A file that appears while the new one is written is kept too.
  spy.appearing = dir_ / "late.png";
  // The name is still free at the start, so the failure comes at kRename and not at kCreate: only
  // a rename that refuses to replace can notice the late file.
  const WriteResult late = WriteFileSafely(dir_ / "late.png", AsBytes("new"), spy, ExistingFile::kKeep);
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.failedStep, WriteStep::kRename);
  EXPECT_EQ(late.error, EEXIST);
  EXPECT_EQ(ReadText(dir_ / "late.png"), "appeared");
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"new.png", "old.png", "dangling.png", "folder.png", "late.png"}));
}

// --- attributes

// The output of a command, or none when it could not run or failed.
std::optional<std::string> CommandOutput(const std::string& command) {
  // The command goes through the shell, which is why callers quote their paths. A missing program
  // makes the shell exit with 127, which ends up as no output, like any other failure.
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string text;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) text += buffer.data();
  return ::pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

// Skips its tests where the tools or the file system lack support. GTEST_SKIP returns from SetUp
// and the test body is then not run, so each check can rely on the ones before it.
class AttributesTest : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    if (!CommandOutput("getfacl --version")) GTEST_SKIP() << "setfacl and getfacl missing: install acl (scripts/deps.sh test)";
    const fs::path probe = dir_ / "probe";
    // Support depends on the file system under the temporary folder, so it is tried on a real file
    // there.
    WriteFile(probe, "");
    if (::setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0) {
      GTEST_SKIP() << dir_ << " takes no user.* extended attributes (" << std::strerror(errno) << ")";
    }
    if (!CommandOutput("setfacl -m u:65534:r '" + probe.string() + "'")) GTEST_SKIP() << dir_ << " takes no ACLs";
    // The probe goes away again, so that listings of the folder hold only what a test made.
    fs::remove(probe);
  }
  // The ACL as getfacl shows it, numeric, without the file's name.
  static std::string Acl(const fs::path& path) {
    return CommandOutput("getfacl -c -n -p '" + path.string() + "'").value_or("getfacl failed");
  }
  static std::string Attribute(const fs::path& path, const char* name) {
    std::array<char, 64> value{};
    // The value comes back without a closing zero, so the string is built from the returned size.
    // A value over 64 bytes fails with ERANGE and reads as "none".
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? std::string("none") : std::string(value.data(), static_cast<std::size_t>(size));
  }
  static void Set(const std::string& arguments) { ASSERT_TRUE(CommandOutput("setfacl " + arguments)) << arguments; }
};

TEST_F(AttributesTest, TheAclAndUserAttributesGoOverToTheNewFile) {
  const fs::path target = dir_ / "f.png";
  WriteFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // Adding a named user also sets the mask to the union of the group's r-- and the user's rw-,
  // which is rw-. From then on the group bits of the mode show the mask, so 0640 reads as 0660.
  Set("-m u:65534:rw '" + target.string() + "'");
  ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "camera", 6, 0), 0);
  const std::string before = Acl(target);
  // The group entry and the mask must differ before the write. Copying only the mode 0660 would
  // give the group rw-, and the comparison of the ACLs below would catch it.
  ASSERT_NE(before.find("group::r--"), std::string::npos) << before;
  ASSERT_NE(before.find("mask::rw-"), std::string::npos) << before;
  const ino_t oldInode = Info(target).st_ino;

  const WriteResult result = WriteFileSafely(target, AsBytes("new"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_FALSE(result.inPlace);
  EXPECT_NE(Info(target).st_ino, oldInode) << "a new file";
  EXPECT_EQ(Acl(target), before) << "the named user's entry kept, the group's rights not widened";
  EXPECT_EQ(Mode(target), 0660u);
  EXPECT_EQ(Attribute(target, "user.origin"), "camera");
  EXPECT_EQ(ReadText(target), "new");
}

TEST_F(AttributesTest, AFolderDefaultAclDoesNotComeOnTheNewFile) {
  const fs::path target = dir_ / "plain.png";
  WriteFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  const std::string before = Acl(target);
  // Files created in the folder from now on inherit an entry for user 65534, the writer's
  // temporary file among them. The target was made earlier and has no such entry, so the
  // replacement must lose it.
  Set("-d -m u:65534:rwx '" + dir_.string() + "'");
  ASSERT_TRUE(WriteFileSafely(target, AsBytes("new")).ok);
  EXPECT_EQ(Acl(target), before);
  EXPECT_EQ(Mode(target), 0644u);
}

TEST_F(AttributesTest, AttributesANewFileCannotTakeAreKeptByARewriteInPlace) {
  const fs::path target = dir_ / "f.png";
  WriteFile(target, "old");
  Set("-m u:65534:rw '" + target.string() + "'");
  ASSERT_EQ(::setxattr(target.c_str(), "user.origin", "camera", 6, 0), 0);
  const std::string before = Acl(target);
  const ino_t oldInode = Info(target).st_ino;
  SpyOps refusing;
  // With the copy refused, replacing the file would drop its ACL and attributes. The writer is
  // expected to fall back to the old inode, which still carries both, and to remove its temporary
  // file.
  refusing.refuseAttributes = true;
  const WriteResult result = WriteFileSafely(target, AsBytes("new"), refusing);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.inPlace);
  EXPECT_EQ(Info(target).st_ino, oldInode);
  EXPECT_EQ(Acl(target), before);
  EXPECT_EQ(Attribute(target, "user.origin"), "camera");
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"f.png"});
}

// --- names of open descriptors

using DescriptorNameTest = TempDir;

TEST_F(DescriptorNameTest, LinksOfProcAreFoundAndNeverFollowed) {
  WriteFile(dir_ / "log", "keep\n");
  const int fd = ::open((dir_ / "log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string number = std::to_string(fd);
  // On Linux /dev/fd is itself a link to /proc/self/fd, so this name reaches the descriptor only
  // after several links.
  fs::create_symlink("/dev/fd/" + number, dir_ / "to-log");
  WriteFile(dir_ / "plain", "plain");
  using Kind = OutputDescriptor::Kind;
  struct Case {
    std::string name;
    Kind kind;
    int fd;
  };
  // Descriptors of this process are found under each spelling, its own process number included.
  // Other links of /proc, such as cwd and exe, are kForeign with fd -1, and ordinary or missing
  // names are kNone.
  const Case cases[] = {
      {"/dev/fd/" + number, Kind::kOurs, fd},
      {"/proc/self/fd/" + number, Kind::kOurs, fd},
      {"/proc/" + std::to_string(::getpid()) + "/fd/" + number, Kind::kOurs, fd},
      {dir_ / "to-log", Kind::kOurs, fd},
      {"/dev/stderr", Kind::kOurs, 2},
      {"/proc/self/cwd", Kind::kForeign, -1},
      {"/proc/self/exe", Kind::kForeign, -1},
      {"/dev/fd/999", Kind::kNone, -1},  // not open
      {dir_ / "plain", Kind::kNone, -1},
      {dir_ / "missing", Kind::kNone, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OutputDescriptor found = LookUpOutputDescriptor(c.name);
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.fd, c.fd);
  }
  // The safe writer refuses them: the link's text names no file to replace.
  for (const std::string& name : {"/dev/fd/" + number, (dir_ / "to-log").string()}) {
    const WriteResult result = WriteFileSafely(name, AsBytes("new"));
    EXPECT_FALSE(result.ok) << name;
    EXPECT_EQ(result.error, EINVAL) << name;
  }
  ::close(fd);
  // The content and the listing show that the refused writes neither emptied the log through its
  // descriptor nor put a new file in place of the link.
  EXPECT_EQ(ReadText(dir_ / "log"), "keep\n");
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"log", "to-log", "plain"}));
}

TEST(BrokenPipes, AWriteWithoutAReaderFailsInsteadOfEndingTheProcess) {
  // SIGPIPE settings hold for the whole process and its default action ends it, so the test runs
  // in a child.
  const int status = tesserak::testing::RunInChild([] {
    // Were SIGPIPE inherited as ignored, the test would pass even if IgnoreBrokenPipes did
    // nothing.
    std::signal(SIGPIPE, SIG_DFL);
    int ends[2];
    if (::pipe(ends) != 0) return 1;
    ::close(ends[0]);
    IgnoreBrokenPipes();
    const Bytes data(10, 'x');
    // With the read end closed, the write has no reader and must fail with EPIPE. Exit code 2
    // means it succeeded or failed otherwise, and 1 that no pipe could be made.
    return !WriteToDescriptor(ends[1], data) && errno == EPIPE ? 0 : 2;
  });
  EXPECT_EQ(tesserak::testing::ExitCodeOf(status), 0) << "wait status " << status;
}

}  // namespace
}  // namespace tesserak::fileio
