/*
 * Decides when the recovery copy is written or dropped. changed and failed note the time of the
 * first change not yet copied, and due turns that into a deadline. tick, once the deadline has
 * passed, and writeNow, at once, hand the icon's bytes to the store through write.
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
    kept_.reset();
    lookAt_.reset();
    if (stored_) store_.remove();
    stored_ = false;
    return;
  }
  // Only the first change sets the time, so steady editing cannot keep putting the copy off.
  if (!changedSince_) changedSince_ = now;
}

void RecoveryCopy::failed(platform::Nanos now) {
  if (!kept_) return;  // a removal's problem: there is nothing to write again
  // With kept_ still set, write would find equal bytes and skip the repeat.
  kept_.reset();
  if (!changedSince_) changedSince_ = now;
}

std::optional<platform::Nanos> RecoveryCopy::due() const {
  if (!changedSince_) return std::nullopt;
  const platform::Nanos settled = *changedSince_ + kSettle;
  return lastWrite_ ? std::max(settled, *lastWrite_ + kInterval) : settled;
}

std::optional<platform::Nanos> RecoveryCopy::tick(platform::Nanos now) {
  // Cleared before the write below, which may set a new time.
  if (lookAt_ && now >= *lookAt_) lookAt_.reset();
  if (const std::optional<platform::Nanos> when = due(); when && now >= *when) write(now, false);
  const std::optional<platform::Nanos> next = due();
  if (!lookAt_) return next;
  return next ? std::min(*next, *lookAt_) : *lookAt_;
}

void RecoveryCopy::writeNow(platform::Nanos now) {
  write(now, true);
  store_.finish();
}

void RecoveryCopy::write(platform::Nanos now, bool evenIfKept) {
  changedSince_.reset();
  IconFileBytes bytes = iconFile_();
  if (!evenIfKept && kept_ == bytes) return;  // changed back: the copy holds it already
  kept_ = bytes;
  lastWrite_ = now;
  lookAt_ = now + kInterval;
  stored_ = true;
  store_.keep(std::move(bytes));
}

}  // namespace tesserak::editor
