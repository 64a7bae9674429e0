// The start-up's taking of the recovery copies that editors which did not end
// normally left: written out as recovered files, set aside when damaged, and
// never one that a running editor holds.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "editor/copy_folder.h"
#include "tests/editor/recovery_fixture.h"

namespace tesserak::testing {
namespace {

using editor::IconFileBytes;

// In UTC, with the current and home folders of its own, and a state folder.
class LeftCopies : public ::testing::Test {
 protected:
  // The temporary folders are protected members declared above tz_, home_ and inFolder_, so they
  // exist when these take their paths. Destruction runs the other way, so the environment and
  // current folder guards go before the folders do. An empty string from PrepareCopyFolder means
  // that it succeeded.
  LeftCopies() : tz_("TZ", "UTC0"), home_("HOME", home.path().c_str()), inFolder_(current.path()) {
    EXPECT_EQ(editor::PrepareCopyFolder(folder), "");
  }
  // A copy as an editor that ended without removing it leaves it, written at
  // the time given.
  fs::path leave(const IconFileBytes& icon, std::time_t written) {
    // The store lives only for this call. Its end leaves the copy on disk, no longer held by an
    // editor, which is what the start-up looks for.
    editor::FolderCopyStore store(folder);
    store.keep(icon);
    // Access and modification time get the same whole second, so two copies left with one value of
    // written tie exactly.
    const timespec times[2] = {{written, 0}, {written, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, store.path().c_str(), times, 0), 0);
    return store.path();
  }
  // The hook beforeLock gets a copy's path after the scan has opened it and before the lock is
  // taken, which lets a test change the folder at just that moment.
  std::vector<fs::path> recover(fileio::FileOps& ops = fileio::SystemFileOps(),
                                const std::function<void(const fs::path&)>& beforeLock = {}) {
    return editor::RecoverLeftCopies(folder, console, ops, beforeLock);
  }

  TempDir current, home, state;
  const fs::path folder = state.path() / "tesserak";
  std::ostringstream console;

 private:
  ScopedEnv tz_, home_;
  ScopedCurrentFolder inFolder_;
};

TEST_F(LeftCopies, AreWrittenOutOldestFirstNamedByTheirTimeAndRemoved) {
  const IconFileBytes newer = RedIcon({{1, 1}}), older = RedIcon({{2, 2}}), sameSecond = RedIcon({{3, 3}});
  // Left newest first, so the order expected below cannot come from the order in which the copies
  // were made.
  leave(newer, kWhen + 10);
  leave(older, kWhen);
  leave(sameSecond, kWhen);
  const std::vector<fs::path> written = recover();
  const fs::path here = current.path();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[2], here / "tesserak-recovered-20260304-050617.TES");
  EXPECT_EQ(ReadBytes(written[2]), newer);
  // The two copies of the same second may come in either order, so their names and contents are
  // compared as sets. One takes the plain name, the other the same name with -2.
  EXPECT_EQ(std::set<fs::path>(written.begin(), written.begin() + 2),
            (std::set<fs::path>{here / kName, here / "tesserak-recovered-20260304-050607-2.TES"}));
  EXPECT_EQ(std::set<IconFileBytes>({ReadBytes(written[0]), ReadBytes(written[1])}),
            (std::set<IconFileBytes>{older, sameSecond}));
  std::string said;
  for (const fs::path& file : written) said += "tesserak: recovered unsaved icon saved to " + file.string() + "\n";
  EXPECT_EQ(console.str(), said);
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_TRUE(recover().empty()) << "taken once";
}

TEST_F(LeftCopies, ADamagedCopyIsSetAsideAndNeverRemoved) {
  const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'};
  IconFileBytes cut = RedIcon({{1, 1}});
  // The start is still that of a real icon file; only the length gives the damage away, unlike the
  // junk, which is wrong from its first byte.
  cut.resize(900);
  WriteBytes((folder / "icon-1-aaaaaa.TES").string(), junk);
  WriteBytes((folder / "icon-1-bbbbbb.TES").string(), cut);
  // This takes the name that the cut copy would be set aside under, so that one has to go to
  // .damaged-2 instead.
  WriteBytes((folder / "icon-1-bbbbbb.TES.damaged").string(), junk);
  EXPECT_TRUE(recover().empty());
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"icon-1-aaaaaa.TES.damaged", "icon-1-bbbbbb.TES.damaged",
                                                        "icon-1-bbbbbb.TES.damaged-2"}));
  EXPECT_EQ(ReadBytes((folder / "icon-1-aaaaaa.TES.damaged").string()), junk);
  EXPECT_EQ(ReadBytes((folder / "icon-1-bbbbbb.TES.damaged-2").string()), cut);
  const std::string said = console.str();
  for (const char* aside : {"icon-1-aaaaaa.TES.damaged\n", "icon-1-bbbbbb.TES.damaged-2\n"}) {
    EXPECT_NE(said.find("tesserak: damaged recovery copy set aside as " + (folder / aside).string()),
              std::string::npos)
        << said;
  }
  EXPECT_TRUE(FilesIn(current.path()).empty());
}

TEST_F(LeftCopies, ARunningEditorsCopyIsNeverTaken) {
  // The store stays alive to the end of the test and so keeps hold of its copy, unlike the one in
  // leave().
  editor::FolderCopyStore running(folder);
  running.keep(RedIcon({{1, 1}}));
  EXPECT_TRUE(recover().empty());
  // The running editor replaces its copy between the scan's open and its
  // lock: the file locked is the old one, which no longer has the name.
  const std::vector<fs::path> taken = recover(fileio::SystemFileOps(), [&](const fs::path& path) {
    // The scan now has the replaced file open, and nobody else holds that one, so getting its lock
    // proves nothing. The copy is left alone only if the name is checked again after locking.
    if (path == running.path()) running.keep(RedIcon({{2, 2}}));
  });
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(ReadBytes(running.path()), RedIcon({{2, 2}}));
  EXPECT_TRUE(FilesIn(current.path()).empty());
  EXPECT_EQ(console.str(), "");
}

TEST_F(LeftCopies, AWriteCutShortLeavesNothingAndOneUnderWayIsLeftAlone) {
  const fs::path cutShort = folder / ".icon-9-zzzzzz.TES.tmp-abcdefgh";
  const fs::path underWay = folder / ".icon-8-yyyyyy.TES.tmp-12345678";
  WriteBytes(cutShort.string(), {1, 2, 3});
  WriteBytes(underWay.string(), {1, 2, 3});
  WriteBytes((folder / "notes.TES").string(), {4});
  // A flock lock belongs to the open file, not to the process, so the scan's own open of this file
  // conflicts with it even within one process. The descriptor must stay open until the folder has
  // been checked, since closing it drops the lock.
  const int held = ::open(underWay.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_TRUE(recover().empty());
  // The unlocked temporary file is gone, the locked one stays, and notes.TES is ignored because
  // its name is not that of a copy.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{".icon-8-yyyyyy.TES.tmp-12345678", "notes.TES"}));
  ::close(held);
}

TEST_F(LeftCopies, ACopyThatCannotBeWrittenOutStays) {
  const fs::path copy = leave(RedIcon({{1, 1}}), kWhen);
  FailingOps ops;
  // Creating the output file fails, so the copy is the only place the icon still exists and must
  // keep its bytes.
  ops.failAt = fileio::WriteStep::kCreate;
  EXPECT_TRUE(recover(ops).empty());
  EXPECT_EQ(ReadBytes(copy), RedIcon({{1, 1}}));
  const std::string said = console.str();
  EXPECT_TRUE(said.starts_with("tesserak: recovered icon kept in " + copy.string() +
                               ", no recovery file could be written ("))
      << said;
  // A single line is said for the copy, however many places were tried.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

}  // namespace
}  // namespace tesserak::testing
