/*
 * Builds the sentence shown when nothing is left to list, by collecting each narrowing in force
 * together with the action that undoes it. narrowingsOf reads the lens, the bank choice and the
 * search from the state; nothingMatchesText adds the date range and the excluded senders from the
 * export filter. A narrowing that stands alone gets its own full sentence, while several are
 * joined into one sentence of causes and one of remedies. Nothing is stored between calls.
 */
#include "app/nothing_matches.h"

#include <QStringList>

#include "text/standard_trim.h"

namespace korvis {

namespace {

// One narrowing in force: what names it in a list of several, what undoes it, and what the
// pane says when it narrows alone.
struct Narrowing
{
    QString name;
    QString undo;
    QString alone;
};

// "a", "a or b", "a, b, or c", as the filter's own text joins its ways out.
QString joined(const QStringList &parts, const QString &conjunction)
{
    // No parts give an empty string and one part comes back unchanged, since the separator is
    // never used.
    if (parts.size() < 2)
        return parts.join(QString());
    if (parts.size() == 2)
        return parts.first() + u' ' + conjunction + u' ' + parts.last();
    return parts.first(parts.size() - 1).join(QStringLiteral(", ")) + u',' + u' ' + conjunction
           + u' ' + parts.last();
}

QString capitalised(QString text)
{
    // Indexing an empty string would be out of range. Only the first character changes, so names
    // inside the text keep their case.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The order of the appends is the order in which the joined sentence names them: lens, bank
// choice, search.
QList<Narrowing> narrowingsOf(const LedgerState &state, SidebarForm form,
                              const ParsingConfig &config)
{
    QList<Narrowing> found;
    // A chip takes precedence over the lens title, so the lens adds at most one entry.
    const std::optional<LensChip> chip = lensChip(state, form, config);
    if (chip) {
        const QString quoted = u'“' + chip->text + u'”';
        found.append({QStringLiteral("the %1 filter").arg(quoted),
                      QStringLiteral("remove %1").arg(quoted),
                      QStringLiteral("No message passes the %1 filter. Remove it to go back to "
                                     "%2.")
                          .arg(quoted, lensTitle(sidebarScope(state, form), config.catalog()))});
    } else if (state.lens != Lens::all()) {
        const QString title = lensTitle(state.lens, config.catalog());
        found.append({QStringLiteral("the sidebar’s %1").arg(title),
                      QStringLiteral("choose All messages in the sidebar"),
                      QStringLiteral("%1 holds no message. Choose All messages in the sidebar to "
                                     "see every message.")
                          .arg(title)});
    }
    // A chip that already names the bank choice covers it; a second entry would also rule out the
    // single-narrowing sentence.
    if (state.narrowBankId && !(chip && chip->namesBankChoice)) {
        const QString name = bankName(*state.narrowBankId, config.catalog());
        found.append({QStringLiteral("the bank choice %1").arg(name),
                      QStringLiteral("choose All banks in the bank menu"),
                      QStringLiteral("No message is %1’s. Choose All banks in the bank menu to see "
                                     "every bank’s.")
                          .arg(name)});
    }
    // Trimmed first, so a search of nothing but whitespace does not count as a narrowing.
    if (!standardTrim(QStringView(state.query)).isEmpty()) {
        found.append({QStringLiteral("the search"), QStringLiteral("clear the search"),
                      QStringLiteral("No message matches the search. Clear it to see every "
                                     "message again.")});
    }
    return found;
}

} // namespace

QString nothingMatchesText(const LedgerState &state, SidebarForm form, const ParsingConfig &config)
{
    const QList<Narrowing> narrowings = narrowingsOf(state, form, config);
    const ExportFilter &filter = state.filter;
    const bool dates = filter.fromEnabled || filter.toEnabled;
    const bool senders = !filter.excluded.isEmpty();
    // Where only the filter narrows, its own text; the window asks only when something does.
    if (narrowings.isEmpty()) {
        return QStringLiteral("Every message is filtered out. Widen the date range, re-enable a "
                              "sender, or clear the search.");
    }
    // The ready sentence fits only when neither dates nor senders narrow as well.
    if (narrowings.size() == 1 && !dates && !senders)
        return narrowings.first().alone;
    // Both lists grow in step, so each cause has its remedy at the same position.
    QStringList names;
    QStringList undos;
    for (const Narrowing &narrowing : narrowings) {
        names.append(narrowing.name);
        undos.append(narrowing.undo);
    }
    if (dates) {
        names.append(QStringLiteral("the date range"));
        undos.append(QStringLiteral("widen the date range"));
    }
    if (senders) {
        names.append(QStringLiteral("the senders left out"));
        undos.append(QStringLiteral("re-enable a sender"));
    }
    // With the search and the date range in force: "The search and the date range leave no
    // message. Clear the search or widen the date range."
    return capitalised(joined(names, QStringLiteral("and"))) + QStringLiteral(" leave no message. ")
           + capitalised(joined(undos, QStringLiteral("or"))) + u'.';
}

} // namespace korvis
