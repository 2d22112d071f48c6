#pragma once

#include <optional>

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>

#include "parsing/scanned_message.h"

namespace korvis {
class AppModel;
class BankCatalog;
} // namespace korvis

namespace korvis::ui {

// The ledger's rows as an item model: positions in the application model's message list, in
// the order the root view gives them. It stores the positions and nothing per row, so a new
// set of rows costs one reset however many there are.
class LedgerModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        // The whole ScannedMessage, for the delegate that paints the row.
        MessageRole,
    };

    explicit LedgerModel(const AppModel &model, QObject *parent = nullptr);

    void setRows(QList<qsizetype> rows);

    // The row that shows the message at `position` of the model's list; none when it is not
    // shown. The rows keep the list's order, so this is a binary search.
    std::optional<int> rowOf(qsizetype position) const;

    // The row's main text: the counterparty of a transaction, else the message on one line.
    static QString primaryText(const ScannedMessage &message);
    // The amount of a transaction, else the word the row shows in its place.
    static QString amountText(const ScannedMessage &message);
    // What a screen reader says of the row: the main text, the bank, the amount or verdict,
    // and when it came.
    static QString accessibleText(const ScannedMessage &message, const BankCatalog &catalog);

    // The list view asks for an index of every row at each new set of rows; this one skips
    // the generic checks that cost two further virtual calls per row.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The message shown in `row`; none for a position that the message list no longer has,
    // between a reload and the root view's next rows.
    const ScannedMessage *message(int row) const;

    const AppModel &m_model;
    QList<qsizetype> m_rows;
};

} // namespace korvis::ui

Q_DECLARE_METATYPE(korvis::ScannedMessage)
