#pragma once

#include <QDialog>

namespace korvis::ui {

class SheetFrame;

// A modal sheet over the window: a frameless dialog holding a SheetFrame of the given size,
// closed by its Done button (or Esc). The content is the caller's.
class SheetDialog : public QDialog
{
    Q_OBJECT

public:
    SheetDialog(const QString &title, QWidget *content, int width, int height,
                QWidget *parent = nullptr);

    SheetFrame *frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    SheetFrame *m_frame;
};

} // namespace korvis::ui
