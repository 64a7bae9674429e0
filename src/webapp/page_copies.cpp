#include "webapp/page_copies.h"

#include <emscripten.h>

#include <array>

// The page queues each write of its database (web/page.js) and notes a write
// that failed, for the store's next look.
EM_JS(void, tp_keep_copy, (const void* bytes, int size), {
  Module.onRecoveryCopy(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, tp_remove_copy, (), { Module.onRecoveryCopy(null); });
// Copies the page's problem, if any, into the buffer and forgets it; its length.
EM_JS(int, tp_take_copy_problem, (char* buffer, int size), {
  const problem = Module.takeCopyProblem();
  return problem ? stringToUTF8(problem, buffer, size) : 0;
});
EM_JS(void, tp_warn_on_leaving, (int warn), { Module.onUnsavedChanges(!!warn); });

namespace tesserak::webapp {
namespace {

class PageStore final : public editor::CopyStore {
 public:
  void keep(editor::IconFileBytes iconFile) override {
    tp_keep_copy(iconFile.data(), static_cast<int>(iconFile.size()));
  }
  void remove() override { tp_remove_copy(); }
  std::string takeProblem() override {
    std::array<char, 256> problem{};
    const int length = tp_take_copy_problem(problem.data(), static_cast<int>(problem.size()));
    return std::string(problem.data(), static_cast<std::size_t>(length));
  }
};

}  // namespace

editor::CopyPlace::Started PageCopies::start(std::ostream&, fileio::FileOps&) {
  return {{}, std::make_unique<PageStore>()};
}

void WarnOnLeaving(bool unsaved) { tp_warn_on_leaving(unsaved ? 1 : 0); }

}  // namespace tesserak::webapp
