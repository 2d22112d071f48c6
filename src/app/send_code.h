#pragma once

#include <QString>

#include "transfer/qr_code.h"

namespace korvis {

// What the phone scans to reach a transfer session: the session's link and its QR symbol.
struct SendCode
{
    QString link;
    QrCode symbol;
};

} // namespace korvis
