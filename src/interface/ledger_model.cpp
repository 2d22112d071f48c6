/*
 * Presents chosen messages of AppModel as a flat list. m_rows holds positions in
 * AppModel::messages(), and message() turns a row into the message at its position. data() goes
 * through message() and then the static text functions, some of which the delegate also calls
 * directly. No message is copied into the model's own state, so the rows must be set again when
 * positions change their meaning.
 */
#include "interface/ledger_model.h"

#include <algorithm>

#include "app/app_model.h"
#include "interface/kit/format.h"
#include "interface/received_text.h"
#include "text/standard_trim.h"

namespace korvis::ui {

namespace {

// JavaScript's \s: the trim set without U+0085, which \s leaves alone.
bool isRegexSpace(QChar character)
{
    return character.unicode() != 0x0085 && isStandardSpace(character);
}

// The text on one line: each run of white space, line breaks included, becomes one space.
QString collapseWhiteSpace(const QString &text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    // A run writes one space at its first character and drops the rest: " a\n\n b" becomes " a b",
    // and the trim at the end takes off the leading space.
    for (const QChar character : text) {
        const bool space = isRegexSpace(character);
        if (!space)
            collapsed.append(character);
        else if (!inRun)
            collapsed.append(u' ');
        inRun = space;
    }
    return standardTrim(collapsed);
}

} // namespace

LedgerModel::LedgerModel(const AppModel &model, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
{}

// `rows` must be in ascending order, because rowOf() searches it by halves and nothing here sorts
// it. The reset makes attached views drop their indexes and read the rows again.
void LedgerModel::setRows(QList<qsizetype> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const ScannedMessage *LedgerModel::message(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const qsizetype position = m_rows[row];
    const QList<ScannedMessage> &messages = m_model.messages();
    // The message list may have become shorter since setRows(), so a position past its end gives
    // null. The pointer leads into AppModel's own list and is good only until that list changes.
    return position >= 0 && position < messages.size() ? &messages[position] : nullptr;
}

std::optional<int> LedgerModel::rowOf(qsizetype position) const
{
    // With rows {2, 5, 9}, position 5 gives row 1, while 6 stops at 9, which differs, and gives
    // none.
    const auto found = std::lower_bound(m_rows.cbegin(), m_rows.cend(), position);
    if (found == m_rows.cend() || *found != position)
        return std::nullopt;
    return int(found - m_rows.cbegin());
}

QModelIndex LedgerModel::index(int row, int column, const QModelIndex &parent) const
{
    return !parent.isValid() && column == 0 && row >= 0 && row < m_rows.size() ? createIndex(row, 0)
                                                                               : QModelIndex();
}

int LedgerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString LedgerModel::primaryText(const ScannedMessage &message)
{
    // A counterparty that is missing or only white space falls through to the message body, so
    // that it does not leave the row blank.
    if (message.transaction) {
        if (const std::optional<QString> counterparty = message.transaction->counterparty()) {
            QString trimmed = standardTrim(*counterparty);
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return collapseWhiteSpace(message.body);
}

QString LedgerModel::accessibleText(const ScannedMessage &message, const BankCatalog &catalog)
{
    QStringList parts{primaryText(message)};
    if (const Bank *bank = catalog.bankOf(message.bankId))
        parts.append(bank->shortName);
    QString amount = amountText(message);
    // The painted row shows the direction by colour, which cannot be read aloud, so a word says it
    // here. Without a transaction the text is a phrase such as "no rule" and takes no prefix.
    if (message.transaction)
        amount.prepend(message.transaction->isCredit() ? QStringLiteral("received ")
                                                       : QStringLiteral("paid "));
    parts.append(amount);
    parts.append(receivedText(message));
    return parts.join(QStringLiteral(", "));
}

QString LedgerModel::amountText(const ScannedMessage &message)
{
    if (message.transaction)
        return Format::amount(message.transaction->amount);
    return message.status == MatchStatus::unmatched ? QStringLiteral("no rule")
                                                    : QStringLiteral("not a bank");
}

QVariant LedgerModel::data(const QModelIndex &index, int role) const
{
    const ScannedMessage *shown = index.isValid() ? message(index.row()) : nullptr;
    if (!shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return primaryText(*shown);
    case Qt::AccessibleTextRole:
        return accessibleText(*shown, m_model.config().catalog());
    case MessageIdRole:
        return shown->id();
    case MessageRole:
        // LedgerDelegate tests for exactly this type before it casts, so the type stored here and
        // the one tested there must change together.
        return QVariant::fromValue(*shown);
    default:
        return {};
    }
}

Qt::ItemFlags LedgerModel::flags(const QModelIndex &index) const
{
    // Enabled, so that a click reaches the view; never selectable, since the selection is the
    // root view's and is drawn from its id alone.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace korvis::ui
