#pragma once

class QSettings;

namespace korvis {

class AppModel;

// Ends the window program's process with `status` as soon as its window has closed. Tearing
// down a load of a million messages frees them one by one for a second or two, memory that the
// system takes back at once anyway, so nothing is torn down. What must outlast the process is
// settled first: an export still writing finishes and records itself, the preferences reach the
// disk and the temporary files go.
[[noreturn]] void exitAtOnce(int status, const AppModel &model, QSettings &preferences);

} // namespace korvis
