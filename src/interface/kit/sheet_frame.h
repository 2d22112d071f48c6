#pragma once

#include <QWidget>

namespace korvis::ui {

class BarButton;

// A modal sheet's content: a title bar with a primary "Done" button over `child`, in a
// rounded, outlined box of a fixed size. Done emits done(); the dialog around it closes.
class SheetFrame : public QWidget
{
    Q_OBJECT

public:
    SheetFrame(const QString &title, QWidget *child, int width, int height,
               QWidget *parent = nullptr);

    BarButton *doneButton() const { return m_done; }

signals:
    void done();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BarButton *m_done;
};

} // namespace korvis::ui
