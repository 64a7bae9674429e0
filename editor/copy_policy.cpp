/*
 * Times the recovery copy by one pending moment: changed() records it, tick() writes once due()
 * has passed, and write() clears it. catchUp() writes without that wait. Nothing here runs by
 * itself, so the caller has to come back with tick() at the time it returns.
 */
#include "editor/copy_policy.h"

#include <algorithm>
#include <utility>

namespace tesserak::editor {

RecoveryCopy::RecoveryCopy(CopyStore& store, std::function<IconFileBytes()> iconFile)
    : store_(store), iconFile_(std::move(iconFile)) {}

void RecoveryCopy::changed(platform::Nanos now, bool unsavedWork) {
  if (!unsavedWork) {
    changedSince_.reset();
    if (kept_) store_.remove();
    kept_.reset();
    return;
  }
  // Later changes keep the first time, so steady editing cannot push the write back.
  if (!changedSince_) changedSince_ = now;
}

std::optional<platform::Nanos> RecoveryCopy::due() const {
  if (!changedSince_) return std::nullopt;
  const platform::Nanos settled = *changedSince_ + kSettle;
  return lastWrite_ ? std::max(settled, *lastWrite_ + kInterval) : settled;
}

std::optional<platform::Nanos> RecoveryCopy::tick(platform::Nanos now) {
  const std::optional<platform::Nanos> when = due();
  if (when && now >= *when) write(now);
  return due();
}

void RecoveryCopy::catchUp(platform::Nanos now) {
  if (changedSince_) write(now);
  store_.finish();
}

void RecoveryCopy::write(platform::Nanos now) {
  changedSince_.reset();
  IconFileBytes bytes = iconFile_();
  if (kept_ == bytes) return;  // changed back: the copy holds it already
  kept_ = bytes;
  lastWrite_ = now;
  store_.keep(std::move(bytes));
}

}  // namespace tesserak::editor
