#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "app/filters.h"

class QLabel;
class QScrollArea;

namespace korvis::ui {

class BarButton;
class CheckRow;
class NativeDialogs;
class ParagraphLabel;
class Surface;

// The Filter menu's content: edits a draft of the export filter (date range and excluded
// senders) and hands a copy of it on after every edit, so the ledger and the export follow
// while the menu stays open. The draft is the panel's own from the start: later changes of
// the filter it was opened with do not reach it. The panel refreshes its controls in place,
// so it never depends on being rebuilt from outside and no control goes away under the
// pointer.
class FilterPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 300;
    // The sender list scrolls once taller than this.
    static constexpr int senderListMaxHeight = 190;

    enum class Bound { from, to };

    // `senders` in the order to list them; `dialogs` asks for the bounds' dates.
    FilterPanel(ExportFilter filter, QStringList senders, NativeDialogs &dialogs,
                QWidget *parent = nullptr);

    const ExportFilter &draft() const { return m_draft; }

    CheckRow *toggle(Bound bound) const;
    BarButton *dateButton(Bound bound) const;
    // One row per listed sender, in the order given.
    const QList<CheckRow *> &senderRows() const { return m_senderRows; }
    ParagraphLabel *note() const { return m_note; }

    QSize sizeHint() const override;

signals:
    // A copy of the draft, after every edit.
    void changed(const korvis::ExportFilter &filter);

private:
    struct DateRow
    {
        CheckRow *toggle;
        BarButton *date;
    };

    QWidget *dateRow(Bound bound, const QString &label);
    QWidget *sendersHeader();
    QScrollArea *senderListFor(const QStringList &senders);
    QWidget *closingRow();

    bool &enabled(Bound bound);
    QDateTime &date(Bound bound);
    void pickDate(Bound bound);
    void toggleSender(const QString &sender);
    // Hands a copy of the draft on, then shows the draft.
    void push();
    // Brings every control in line with the draft and the palette.
    void refresh();

    ExportFilter m_draft;
    QStringList m_senders;
    NativeDialogs &m_dialogs;
    QList<QLabel *> m_captions;
    DateRow m_from{};
    DateRow m_to{};
    BarButton *m_all = nullptr;
    BarButton *m_none = nullptr;
    QScrollArea *m_senderList = nullptr;
    Surface *m_senderArea = nullptr;
    QList<CheckRow *> m_senderRows;
    ParagraphLabel *m_note = nullptr;
    BarButton *m_clear = nullptr;
};

} // namespace korvis::ui
