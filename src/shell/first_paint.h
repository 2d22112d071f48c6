#pragma once

#include <functional>

class QWidget;

namespace korvis::shell {

// Calls `painted` once, as soon as `window`'s first frame has been painted and handed to the
// window system.
void whenFirstPainted(QWidget &window, std::function<void()> painted);

// Writes "NAME T" to standard error, T being the monotonic clock in milliseconds, which a
// measuring program compares with its own reading taken when it started this one.
void reportMoment(const char *name);

} // namespace korvis::shell
