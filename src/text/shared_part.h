#pragma once

#include <QString>
#include <QStringView>

namespace korvis {

// `part` as a QString that shares the buffer of `whole`, holding a reference to it instead of a
// copy, when `part` lies within `whole`; otherwise a copy of `part`. A load keeps a few short
// captured texts per message, and copying each would cost an allocation of its own.
//
// Like every QString it is read up to its size and detaches before any change. Unlike a fresh
// one it is not followed by a zero: utf16() of it runs on to the terminating zero of `whole`.
QString sharedPart(const QString &whole, QStringView part);

} // namespace korvis
