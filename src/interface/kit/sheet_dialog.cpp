#include "interface/kit/sheet_dialog.h"

#include <QVBoxLayout>

#include "interface/kit/appearance.h"
#include "interface/kit/sheet_frame.h"

namespace korvis::ui {

SheetDialog::SheetDialog(const QString &title, QWidget *content, int width, int height,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_frame(new SheetFrame(title, content, width, height))
{
    setModal(true);
    setWindowTitle(title);
    // The frame draws its own rounded corners; the window around them stays clear.
    setAttribute(Qt::WA_TranslucentBackground);
    Appearance::applyTheme(this, ledger());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    connect(m_frame, &SheetFrame::done, this, &QDialog::accept);
}

void SheetDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A sheet hangs from the top of the window it belongs to, centred across it.
    if (const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = window->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + 46);
    }
}

} // namespace korvis::ui
