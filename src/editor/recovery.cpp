// No work lost: while the icon has unsaved work, a recovery copy of it is
// kept (copy_policy.h), and the copies that editors which did not end
// normally left are taken at start-up; ending at once on a
// termination signal or a lost display writes the icon to a new recovery
// file first (recovered_file.h).
#include <ostream>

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
  if (leaving_ || !HasUnsavedChanges()) return false;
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
  copyStamp_.reset();
  toldUnsaved_ = false;
  std::vector<fs::path> recovered;
  if (copyPlace) {
    CopyPlace::Started started = copyPlace->start(*console_, *fileOps);
    recovered = std::move(started.recovered);
    copyStore_ = std::move(started.store);
  }
  if (copyStore_) copy_ = std::make_unique<RecoveryCopy>(*copyStore_, [this] { return IconFile(); });
  if (copy_ || onUnsavedChanges) p_.setErrand([this](platform::Nanos now) { return TendUnsavedWork(now); });
  return recovered;
}

std::optional<platform::Nanos> Editor::TendUnsavedWork(platform::Nanos now) {
  const CopyStamp stamp{cellWrites_, state.backColour, state.saved, state.blank, leaving_};
  if (stamp != copyStamp_) {
    copyStamp_ = stamp;
    if (copy_) copy_->changed(now, HasWorkToRecover());
    if (const bool unsaved = !leaving_ && HasUnsavedChanges(); onUnsavedChanges && unsaved != toldUnsaved_) {
      toldUnsaved_ = unsaved;
      onUnsavedChanges(unsaved);
    }
  }
  if (!copy_) return std::nullopt;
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
  TendUnsavedWork(p_.now());  // leaving: the copy goes, and the changes are decided
  p_.setErrand(nullptr);
  copy_.reset();
  copyStore_.reset();  // a thread that writes copies ends
}

}  // namespace tesserak::editor
