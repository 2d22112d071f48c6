#pragma once

#include <QList>
#include <QWidget>

#include "app/filters.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace korvis {
class AppModel;
struct Stats;
} // namespace korvis

namespace korvis::ui {

struct LedgerPalette;
class LensCell;

// The column at the window's left: the counts of all loaded messages by status and by bank,
// and the money paid and received, each row a lens to narrow the ledger to. It reads only the
// model's statistics, so narrowing the ledger never changes its numbers. Its full form lists
// everything; the rail, its compact form, keeps the four status counts. Its rows are made anew
// for a new list of messages, whose banks they follow, and for a new palette.
class OverviewSidebar : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewSidebar(AppModel &model, QWidget *parent = nullptr);

    // The root view's current lens: its row or item shows selected.
    void setLens(const Lens &lens);
    // The rail when true, the full form otherwise.
    void setCompact(bool compact);

    QSize sizeHint() const override;

signals:
    // Every tap on a row or item, also on the current lens's own.
    void lensChosen(const korvis::Lens &lens);
    // The full form's Rules button: how every rule did in this load.
    void rulesRequested();

private:
    void rebuild();
    QWidget *fullBody(const Stats &stats, const LedgerPalette &palette);
    QWidget *railBody(const Stats &stats, const LedgerPalette &palette);
    QHBoxLayout *banksHeading(const LedgerPalette &palette);
    void addCell(QVBoxLayout *column, LensCell *cell);
    void markSelection();

    AppModel &m_model;
    Lens m_lens;
    bool m_compact = false;
    QScrollArea *m_scroll;
    // The rows of the full form, or the items of the rail, top to bottom.
    QList<LensCell *> m_cells;
};

} // namespace korvis::ui
