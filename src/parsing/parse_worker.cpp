#include "parsing/parse_worker.h"

#include "parsing/config.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <vector>

namespace korvis {

namespace {

ScannedMessage scanned(const Parser &parser, const RawRecord &record,
                       ExhaustedRuleCounts &exhausted)
{
    // Held in UTC: the same instant as local time, but epochMs() is then a plain read
    // instead of a time-zone lookup, which filters and sorting do for every message.
    const QDateTime receivedAt = QDateTime::fromMSecsSinceEpoch(record.receivedMs, Qt::UTC);
    ParseOutcome outcome = parser.scan(record.text, receivedAt, record.sender);
    for (const int rule : std::as_const(outcome.exhaustedRules))
        ++exhausted[rule];
    ScannedMessage message;
    message.id = QString::number(record.rowId);
    message.sender = record.sender;
    message.body = record.text;
    message.receivedAt = receivedAt;
    if (outcome.bank) {
        message.bankId = outcome.bank->id;
        message.bankShortName = outcome.bank->shortName;
    }
    message.status = outcome.status;
    message.transaction = std::move(outcome.transaction);
    return message;
}

// Contiguous slices of the records, one per core: each is parsed on its own thread with the
// shared, immutable configuration.
struct Slice
{
    const RawRecord *first;
    const RawRecord *last;
    std::vector<ScannedMessage> messages;
    ExhaustedRuleCounts exhausted;
};

} // namespace

QList<ScannedMessage> parseMessages(const ParseRequest &request, ExhaustedRuleCounts *exhausted)
{
    const ParsingConfig config =
        ParsingConfig::fromJsonStrings(request.banksJson, request.patternsJson);
    const Parser parser = config.parser();

    const qsizetype count = request.records.size();
    const qsizetype sliceCount =
        std::clamp<qsizetype>(QThread::idealThreadCount(), 1, std::max<qsizetype>(1, count / 2048));
    std::vector<Slice> slices;
    for (qsizetype slice = 0; slice < sliceCount; ++slice) {
        const RawRecord *records = request.records.constData();
        slices.push_back({records + count * slice / sliceCount,
                          records + count * (slice + 1) / sliceCount, {}});
    }
    const auto parseSlice = [&parser](Slice &slice) {
        slice.messages.reserve(std::size_t(slice.last - slice.first));
        for (const RawRecord *record = slice.first; record != slice.last; ++record)
            slice.messages.push_back(scanned(parser, *record, slice.exhausted));
    };
    if (slices.size() == 1)
        parseSlice(slices.front());
    else
        QtConcurrent::blockingMap(slices, parseSlice);

    // Sort small keys rather than the messages themselves, then move each message once.
    // Stable, so that equal times keep the database's order and every run gives one list.
    struct Key
    {
        qint64 epochMs;
        ScannedMessage *message;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(count));
    for (Slice &slice : slices) {
        for (ScannedMessage &message : slice.messages)
            keys.push_back({message.epochMs(), &message});
        if (exhausted) {
            for (const auto &[rule, messages] : slice.exhausted)
                (*exhausted)[rule] += messages;
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key &left, const Key &right) { return left.epochMs > right.epochMs; });
    QList<ScannedMessage> messages;
    messages.reserve(count);
    for (const Key &key : keys)
        messages.append(std::move(*key.message));
    return messages;
}

} // namespace korvis
