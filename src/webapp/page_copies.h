// Unsaved work in the page: the editor's recovery copy (its own policy, in
// copy_policy.h) kept in the page's database, IndexedDB, where the next visit
// finds it; and whether the page warns before it is closed.
#pragma once

#include "editor/copy_policy.h"

namespace tesserak::webapp {

// The page gives a copy that a visit left back before the editor starts (as
// a kept file named on its command line), so there are none to take here.
// The store writes on the program's thread: the page's database works
// asynchronously, and its writes are done in the order asked for.
class PageCopies final : public editor::CopyPlace {
 public:
  Started start(std::ostream& console, fileio::FileOps& ops) override;
};

// The editor's Editor::onUnsavedChanges: the page's warning before it is closed.
void WarnOnLeaving(bool unsaved);

}  // namespace tesserak::webapp
