// No work lost: while the icon has unsaved work, a recovery copy of it is
// kept (copy_policy.h, copy_folder.h), and the copies that editors which did
// not end normally left are taken at start-up; ending at once on a
// termination signal or a lost display writes the icon to a new recovery
// file first (recovered_file.h).
#include <ostream>

#include "editor/background_store.h"
#include "editor/copy_folder.h"
#include "editor/editor.h"
#include "editor/recovered_file.h"

namespace tesserak::editor {

namespace fs = std::filesystem;

void Editor::EndAtOnce(const platform::TerminateRequest&) {
  // This runs inside whatever wait the editor is in, deep in a command or a
  // dialog, and the process ends right here. Nothing below needs unwinding:
  // every file is opened and closed within one operation, and no file
  // operation waits (signals are acted on when events are pumped; a lost
  // display is found only in display calls), so none is cut off halfway; the
  // icon, the one thing worth keeping, is on disk now; the window and the
  // display connection, which may be gone already, go with the process.
  const bool kept = !HasWorkToRecover() || RecoverIcon();
  // Recovered, or nothing to recover: the copy has served.
  if (kept && copy_) copyStore_->remove();
  if (console_) console_->flush();
  endProcess(kept ? 0 : 1);
}

bool Editor::RecoverIcon() {
  const RecoveredFile file = WriteRecoveredFile(IconFile(), wallClock(), *fileOps);
  if (file.path) {
    if (console_) *console_ << "tesserak: unsaved icon saved to " << file.path->string() << "\n";
    return true;
  }
  // The copy, written now, is then what a later start recovers.
  bool inCopy = false;
  if (copy_) {
    copyStore_->takeProblem();  // one from before is past
    copy_->writeNow(p_.now());
    inCopy = copyStore_->takeProblem().empty();
  }
  if (console_) {
    *console_ << (inCopy ? "tesserak: no recovery file could be written ("
                         : "tesserak: unsaved icon lost, no recovery file could be written (")
              << file.failures << (inCopy ? "); the icon stays in its recovery copy for the next start\n" : ")\n");
  }
  return false;
}

bool Editor::HasWorkToRecover() const {
  if (leaving_ || state.blank || state.saved) return false;
  // An icon of nothing but the back colour holds nothing to recover.
  for (int x = 0; x <= kIconLast; ++x) {
    for (int y = 0; y <= kIconLast; ++y) {
      if (state.canvas.at(x, y) != state.backColour) return true;
    }
  }
  return false;
}

std::vector<fs::path> Editor::StartRecoveryCopies() {
  p_.setErrand(nullptr);
  copy_.reset();
  copyStore_.reset();
  if (!copyFolder) return {};
  if (const std::string problem = PrepareCopyFolder(*copyFolder); !problem.empty()) {
    *console_ << "tesserak: no recovery copies: " << problem << "\n";
    return {};
  }
  std::vector<fs::path> recovered = RecoverLeftCopies(*copyFolder, *console_, *fileOps);
  auto store = std::make_unique<FolderCopyStore>(*copyFolder, *fileOps);
  if (copiesInBackground) {
    copyStore_ = std::make_unique<BackgroundStore>(std::move(store));
  } else {
    copyStore_ = std::move(store);
  }
  copy_ = std::make_unique<RecoveryCopy>(*copyStore_, [this] { return IconFile(); });
  copyStamp_.reset();
  p_.setErrand([this](platform::Nanos now) { return TendRecoveryCopy(now); });
  return recovered;
}

std::optional<platform::Nanos> Editor::TendRecoveryCopy(platform::Nanos now) {
  const CopyStamp stamp{cellWrites_, state.backColour, state.saved, state.blank, leaving_};
  if (stamp != copyStamp_) {
    copyStamp_ = stamp;
    copy_->changed(now, HasWorkToRecover());
  }
  std::optional<platform::Nanos> due = copy_->tick(now);
  if (std::string problem = copyStore_->takeProblem(); !problem.empty()) {
    copy_->failed(now);
    due = copy_->tick(now);
    // Told once, not at every copy that meets it again.
    if (problem != copyProblem_) *console_ << "tesserak: " << problem << "\n";
    copyProblem_ = std::move(problem);
  }
  return due;
}

void Editor::EndRecoveryCopy() {
  if (!copy_) return;
  TendRecoveryCopy(p_.now());  // leaving: the copy goes
  p_.setErrand(nullptr);
  copy_.reset();
  copyStore_.reset();  // its thread ends
}

}  // namespace tesserak::editor
