#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace korvis::ui {

// A titled group inside a sheet: the title as a caption, then a boxed column of children.
class SheetGroup : public QWidget
{
    Q_OBJECT

public:
    SheetGroup(const QString &title, const QList<QWidget *> &children, QWidget *parent = nullptr);

    // The box's column, for children added later.
    QVBoxLayout *column() const { return m_column; }

private:
    QVBoxLayout *m_column;
};

} // namespace korvis::ui
