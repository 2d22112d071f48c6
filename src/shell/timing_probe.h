#pragma once

class QWidget;

namespace korvis {
class AppModel;
}

namespace korvis::shell {

// What bench/startup times on the real program, chosen by the environment variable
// KORVIS_TIMING_PROBE; unset, nothing is watched. Each reports its moment with reportMoment:
//   first-paint        "firstPaintMs" once the window's first frame is painted, then closes it
//   close-after-load   reads the source once the window is painted and, when the load ends
//                      Ready, reports "closeRequestMs" and closes the window as its close
//                      button would
void installTimingProbe(QWidget &window, AppModel &model);

} // namespace korvis::shell
