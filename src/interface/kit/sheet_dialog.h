#pragma once

#include <QDialog>

namespace korvis::ui {

class SheetFrame;

// A modal sheet over the window: a frameless dialog holding a SheetFrame of the given size,
// closed by its Done button (or Esc). The content is the caller's. A sheet hangs from the top
// of the window it opens over and ends above the bottom of the main window, a sheet opened
// over another sheet included: where the window is too short for the height asked, the sheet
// is shorter, and content that may not fit should scroll.
class SheetDialog : public QDialog
{
    Q_OBJECT

public:
    SheetDialog(const QString &title, QWidget *content, int width, int height,
                QWidget *parent = nullptr);

    SheetFrame *frame() const { return m_frame; }

    // Room kept between the sheet and the main window's bottom edge.
    static constexpr int bottomMargin = 12;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    SheetFrame *m_frame;
    int m_height; // the height asked for, which the window may not have room for
};

} // namespace korvis::ui
