#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include "app/log_entry.h"
#include "interface/kit/sheet_dialog.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace korvis {
class AppModel;
}

namespace korvis::ui {

class EmptyPane;
class ParagraphLabel;
class Surface;

// One line of the activity log: its clock time, a mark in the colour of its level, and the
// message, which wraps and can be selected and copied.
class LogRow : public QWidget
{
    Q_OBJECT

public:
    explicit LogRow(const LogEntry &entry, QWidget *parent = nullptr);

    QString time() const;
    QColor markColor() const { return m_markColor; }
    QString message() const;

private:
    QLabel *m_time;
    QColor m_markColor;
    ParagraphLabel *m_message;
};

// The Activity sheet: the model's log, newest first. It follows the model, so lines logged
// while it is open appear at its top. Rows are made as the list is scrolled towards them.
class LogsDialog : public SheetDialog
{
    Q_OBJECT

public:
    // How many rows are made at a time: more than the sheet shows at once.
    static constexpr qsizetype rowBatch = 40;

    explicit LogsDialog(AppModel &model, QWidget *parent = nullptr);

    // While nothing is logged, an EmptyPane named "nothingLogged" shows in place of the rows.
    // The rows made so far, top to bottom.
    const QList<LogRow *> &rows() const { return m_rows; }
    QScrollArea *list() const { return m_list; }

private:
    LogsDialog(AppModel &model, QWidget *content, QWidget *parent);

    // Makes the rows anew, as deep as before.
    void rebuild();
    // Puts the row of the newest line on top, and drops the oldest line once the model no
    // longer keeps it.
    void add(const LogEntry &entry);
    void clear();
    void discard(LogRow *row);
    void insertRow(qsizetype index, const LogEntry &entry);
    // Makes rows until `count` entries (or all of them) have one.
    void buildRows(qsizetype count);
    void buildMoreNearTheEnd();

    AppModel &m_model;
    QWidget *m_content;
    QStackedLayout *m_pages;
    QScrollArea *m_list;
    Surface *m_rowArea = nullptr;
    QVBoxLayout *m_column = nullptr;
    EmptyPane *m_empty = nullptr;
    QList<LogEntry> m_entries;
    QList<LogRow *> m_rows;
};

} // namespace korvis::ui
