/*
 * Decides which messages an export takes and which ones a view shows. An ExportFilter holds dates
 * as chosen; prepared() turns them into a half-open range of epoch milliseconds covering whole
 * local days, which is then tested against each message. A Lens selects by one criterion, named by
 * its kind, and its equality and hash look only at the field that this kind uses.
 */
#include "app/filters.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>

namespace korvis {

namespace DayBounds {

namespace {

QDate localDay(const QDateTime &date)
{
    return date.toLocalTime().date();
}

// QDateTime(day, 00:00) is invalid where a daylight-saving jump skips midnight (Santiago,
// Havana); startOfDay() looks for the first local time that exists on the day instead.
qint64 firstInstant(QDate day)
{
    return day.startOfDay().toMSecsSinceEpoch();
}

} // namespace

qint64 start(const QDateTime &date)
{
    return firstInstant(localDay(date));
}

qint64 endExclusive(const QDateTime &date)
{
    // Steps the calendar day rather than adding 24 hours, since a day with a clock change can last
    // 23 or 25. For 10 March this gives the start of 11 March, so a message at 23:59:59.999 on the
    // 10th still falls inside.
    return firstInstant(localDay(date).addDays(1));
}

} // namespace DayBounds

bool ExportFilter::Prepared::includes(const ScannedMessage &message) const
{
    if (!excluded.isEmpty() && excluded.contains(message.sender))
        return false;
    // Tests for absent bounds, not for zero: a bound exactly at the epoch still applies.
    if (!fromMs && !toMs)
        return true;
    // Converting a local received time to epoch milliseconds is not free; only pay for it when
    // a bound applies.
    return admitsTime(message.epochMs());
}

ExportFilter ExportFilter::fittedTo(const QList<ScannedMessage> &messages) const
{
    ExportFilter fitted = copy();
    // Relies on the list running newest first, with undated messages skipped from either end. For
    // 9 May, undated, 3 May, the front search finds 9 May and the back search 3 May.
    const auto newest = std::find_if(messages.cbegin(), messages.cend(),
                                     [](const ScannedMessage &message) { return message.hasDate; });
    const auto oldest = std::find_if(messages.crbegin(), messages.crend(),
                                     [](const ScannedMessage &message) { return message.hasDate; });
    // Also covers an empty list. Without a dated message the reverse search has failed too, and
    // oldest must not be dereferenced.
    if (newest == messages.cend())
        return fitted;
    // Only the date of a disabled bound moves; fromMs() and toMs() ignore it until the bound is
    // enabled.
    if (!fitted.fromEnabled)
        fitted.from = oldest->receivedAt.toLocalTime();
    if (!fitted.toEnabled)
        fitted.to = newest->receivedAt.toLocalTime();
    return fitted;
}

std::optional<qint64> ExportFilter::fromMs() const
{
    if (!fromEnabled)
        return std::nullopt;
    return DayBounds::start(from);
}

std::optional<qint64> ExportFilter::toMs() const
{
    if (!toEnabled)
        return std::nullopt;
    return DayBounds::endExclusive(to);
}

ExportFilter::Prepared ExportFilter::prepared() const
{
    return Prepared{excluded, fromMs(), toMs()};
}

bool ExportFilter::includes(const ScannedMessage &message) const
{
    // Works out both bounds again on every call; a loop over many messages should call prepared()
    // once and reuse the result.
    return prepared().includes(message);
}

Lens::Lens(Kind kind, MatchStatus status, QString label, qint64 bankId)
    : m_kind(kind)
    , m_status(status)
    , m_label(std::move(label))
    , m_bankId(bankId)
{}

const Lens &Lens::all()
{
    static const Lens lens;
    return lens;
}

const Lens &Lens::parsed()
{
    static const Lens lens(Kind::status, MatchStatus::matched, QStringLiteral("Parsed"), 0);
    return lens;
}

const Lens &Lens::unmatched()
{
    static const Lens lens(Kind::status, MatchStatus::unmatched, QStringLiteral("Unmatched"), 0);
    return lens;
}

const Lens &Lens::nonBank()
{
    static const Lens lens(Kind::status, MatchStatus::unknownBank, QStringLiteral("Non-bank"), 0);
    return lens;
}

const Lens &Lens::forStatus(MatchStatus status)
{
    switch (status) {
    case MatchStatus::matched:
        return parsed();
    case MatchStatus::unmatched:
        return unmatched();
    case MatchStatus::unknownBank:
        break;
    }
    return nonBank();
}

Lens Lens::statusLens(MatchStatus status, QString label)
{
    return Lens(Kind::status, status, std::move(label), 0);
}

Lens Lens::bank(qint64 bankId)
{
    // The status is only a filler here, as comparison and hash ignore it for this kind.
    return Lens(Kind::bank, MatchStatus::matched, QString(), bankId);
}

Lens Lens::rule(int ruleIndex, QString label)
{
    Lens lens(Kind::rule, MatchStatus::matched, std::move(label), 0);
    lens.m_ruleIndex = ruleIndex;
    return lens;
}

bool Lens::admits(const ScannedMessage &message) const
{
    return admits(message.status, message.bankId, message.ruleIndex);
}

// Labels do not count: a statusLens() for matched equals parsed() whatever its label says.
bool operator==(const Lens &left, const Lens &right) noexcept
{
    if (left.m_kind != right.m_kind)
        return false;
    switch (left.m_kind) {
    case Lens::Kind::all:
        return true;
    case Lens::Kind::status:
        return left.m_status == right.m_status;
    case Lens::Kind::rule:
        return left.m_ruleIndex == right.m_ruleIndex;
    case Lens::Kind::bank:
        break;
    }
    return left.m_bankId == right.m_bankId;
}

// Must hash the same field that operator== compares, or equal lenses could land in different
// buckets. The kind's name is mixed in to tell rule 3 from bank 3.
size_t qHash(const Lens &lens, size_t seed) noexcept
{
    switch (lens.kind()) {
    case Lens::Kind::all:
        return qHash(QStringView(u"all"), seed);
    case Lens::Kind::status:
        return qHashMulti(seed, QStringView(u"status"), int(lens.status()));
    case Lens::Kind::rule:
        return qHashMulti(seed, QStringView(u"rule"), lens.ruleIndex());
    case Lens::Kind::bank:
        break;
    }
    return qHashMulti(seed, QStringView(u"bank"), lens.bankId());
}

} // namespace korvis
