#pragma once

#include <QFont>
#include <QWidget>

class QPainter;

namespace korvis::ui {

struct LedgerPalette;

// The filter panel's check box, 12 square. It only shows a state: ticked, it is filled with
// ink and carries a bold check in the canvas colour; otherwise it is an empty outline.
constexpr int checkMarkSize = 12;
void paintCheckMark(QPainter &painter, QPointF topLeft, bool ticked, const LedgerPalette &palette,
                    double devicePixelRatio);

// A check mark, a gap of 8 and one line of text (ellipsized when short of room), the text in ink
// while ticked and in faint ink otherwise. The whole row takes the tap; what a tap means is the
// owner's business, so tapping does not tick by itself.
class CheckRow : public QWidget
{
    Q_OBJECT

public:
    // Where the text begins: after the mark and its gap.
    static constexpr int textStart = checkMarkSize + 8;

    CheckRow(const QString &text, const QFont &font, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    bool isTicked() const { return m_ticked; }
    void setTicked(bool ticked);
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_text;
    bool m_ticked = false;
};

} // namespace korvis::ui
