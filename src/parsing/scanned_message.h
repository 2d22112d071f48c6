#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "parsing/transaction.h"
#include "text/boxed_optional.h"
#include "text/compact_optional.h"
#include "text/interned_text.h"

namespace korvis {

// A load holds one per candidate message, about a million at most: kept compact, with the
// transaction (absent on a quarter or so of them) out of line.
struct ScannedMessage
{
    qint64 rowId = 0;     // the database row
    InternedText sender;  // few distinct in a load, each held once
    QString body;         // as read, untrimmed
    QDateTime receivedAt; // may be held in UTC: show it through toLocalTime() or Timestamp
    OptionalId bankId;    // its short name is the catalog's
    MatchStatus status = MatchStatus::unknownBank;
    // False when the database gave no date: receivedAt is then the start of the Messages
    // epoch, which the files still carry, but no view should show it as a time.
    bool hasDate = true;
    int ruleIndex = -1; // the position in the rule list of the rule that parsed it
    BoxedOptional<Transaction> transaction;

    qint64 epochMs() const { return receivedAt.toMSecsSinceEpoch(); }
    // The row id in decimal, the message's id in files, the bundle and the window's selection;
    // made when asked for rather than held by every message.
    QString id() const;
    // Whether id() equals `id`, without making it.
    bool hasId(QStringView id) const;
};

} // namespace korvis
