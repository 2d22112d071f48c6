#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace korvis::ui {

class Surface;

// A titled group inside a sheet: the title as a caption, then a boxed column of children. It
// follows the palette in force, so that a sheet built once keeps its groups in step.
class SheetGroup : public QWidget
{
    Q_OBJECT

public:
    SheetGroup(const QString &title, const QList<QWidget *> &children, QWidget *parent = nullptr);

    // The box's column, for children added later.
    QVBoxLayout *column() const { return m_column; }
    void setTitle(const QString &title);

private:
    void restyle();

    QLabel *m_caption;
    Surface *m_box;
    QVBoxLayout *m_column;
};

} // namespace korvis::ui
