/*
 * Entering driver 9, mode 2 on a headless backend must leave no error.
 */
#include <gtest/gtest.h>

#include "headless_backend.h"
#include "platform.h"

TEST(Platform, Smoke) {
  tesserak::platform::Platform p(std::make_unique<tesserak::platform::HeadlessBackend>());
  p.enterGraphicsMode(9, 2, " ");
  EXPECT_EQ(p.lastError(), 0);
}
