#pragma once

#include <QLineEdit>

namespace korvis::ui {

// The toolbar's search field: a magnifying glass before the text, and while it is empty a
// hint in the small interface face rather than in the field's monospaced one, so the hint
// reads whole in the narrowest box.
class SearchBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit SearchBox(const QString &hint, QWidget *parent = nullptr);

    const QString &hint() const { return m_hint; }
    static QFont hintFont();
    // The hint as it is drawn: elided when the box is too narrow for all of it.
    QString shownHint() const;

signals:
    // Esc in a box that holds text: the search is to be cleared, as its clear button does.
    void clearRequested();

protected:
    // The window's own keys (Ctrl+E, Ctrl+R, …) come before the field's Emacs-style ones, and
    // Esc clears a typed search before it closes anything of the window.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Inside the frame and the padding.
    QRect contentsArea() const;
    // Where the text goes, and so the hint.
    QRect textArea() const;

    QString m_hint;
};

} // namespace korvis::ui
