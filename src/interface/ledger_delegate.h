#pragma once

#include <optional>

#include <QAbstractItemDelegate>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include "interface/kit/ledger_palette.h"
#include "interface/ledger_columns.h"
#include "parsing/scanned_message.h"

namespace korvis {
class BankCatalog;
class ParsingConfig;
} // namespace korvis

namespace korvis::ui {

// Everything a ledger row shows, decided from the message alone, before any pixel is drawn.
struct LedgerRowLook
{
    std::optional<QColor> fill;   // none: the canvas shows through
    std::optional<QColor> marker; // none for a message without a bank
    QString primary;
    QColor primaryColor;
    int primaryWeight = 400;
    std::optional<QString> bankTag; // none: a dash
    QColor accent;
    std::optional<QString> account; // "··" and the account; none: a dash
    QString received;
    QString amount;
    QColor amountColor;
    // The amount as money (semibold figures); otherwise the small word for a row without one.
    bool amountIsMoney = false;
};

// Paints the ledger's rows from the model's roles: every row ledgerRowHeight high, only the
// rows in view, no widget per row.
class LedgerDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    // `config` is read at every paint: a change of the user's rules replaces what it holds.
    LedgerDelegate(const ParsingConfig &config, QObject *parent = nullptr);

    void setColumns(LedgerColumns columns) { m_columns = columns; }
    const LedgerColumns &columns() const { return m_columns; }
    void setSelectedId(std::optional<QString> id) { m_selectedId = std::move(id); }
    // Takes the fonts afresh, for a new screen resolution or appearance.
    void refresh();

    static LedgerRowLook look(const ScannedMessage &message, const LedgerPalette &palette,
                              const BankCatalog &catalog, bool selected, bool hovered);
    // The selected row keeps its fill under the pointer.
    static std::optional<QColor> fill(bool selected, bool hovered, const LedgerPalette &palette);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // What a row `rowWidth` wide cuts short, whole, for its tooltip: the main text, then the
    // bank's name, each on its own line; none when everything fits.
    std::optional<QString> cutShortText(const ScannedMessage &message, int rowWidth) const;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Face
    {
        QFont font;
        QFontMetricsF metrics;

        explicit Face(const QFont &font);
    };

    const ParsingConfig &m_config;
    LedgerColumns m_columns;
    std::optional<QString> m_selectedId;
    // Built once, not per row: painting a screenful of rows only measures and draws.
    Face m_primaryMedium;
    Face m_primaryRegular;
    Face m_mono;
    Face m_money;
    Face m_word;
    Face m_tag;
    // What a bank tag adds around its label: the inner margins and the outline.
    double m_tagChromeWidth;
};

} // namespace korvis::ui
