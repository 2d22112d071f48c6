#include "interface/ledger_model.h"

#include <algorithm>

#include "app/app_model.h"

namespace korvis::ui {

LedgerModel::LedgerModel(const AppModel &model, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
{
}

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
    return position >= 0 && position < messages.size() ? &messages[position] : nullptr;
}

std::optional<int> LedgerModel::rowOf(qsizetype position) const
{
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

QVariant LedgerModel::data(const QModelIndex &index, int role) const
{
    if (role != MessageIdRole)
        return {};
    const ScannedMessage *shown = message(index.row());
    return shown ? QVariant(shown->id()) : QVariant();
}

Qt::ItemFlags LedgerModel::flags(const QModelIndex &index) const
{
    // Enabled, so that a click reaches the view; never selectable, since the selection is the
    // root view's and is drawn from its id alone.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace korvis::ui
