/*
 * Turns repeated updates into store calls only when the unsaved state or the icon's bytes change.
 */
#include "webapp/unsaved_work.h"

namespace tesserak::webapp {

void UnsavedWork::update(bool unsaved, const std::vector<std::uint8_t>& iconFile) {
  if (!unsaved) {
    if (kept_) ended();
    return;
  }
  if (!kept_) store_.warnOnLeaving(true);
  // Without the kept_ test, an empty first icon would match the empty keptIcon_.
  if (kept_ && iconFile == keptIcon_) return;
  store_.keep(iconFile);
  keptIcon_ = iconFile;
  kept_ = true;
}

void UnsavedWork::ended() {
  store_.discard();
  store_.warnOnLeaving(false);
  kept_ = false;
  keptIcon_.clear();
}

}  // namespace tesserak::webapp
