#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace korvis::ui {

class SelectableText;
class Surface;

// One extracted field: a caption in capitals, optionally after a small square dot, over the
// value, which can be selected; a missing or empty value shows a faint dash.
class FieldCell : public QWidget
{
    Q_OBJECT

public:
    FieldCell(const QString &label, const std::optional<QString> &value, bool mono,
              std::optional<QColor> dotColor = std::nullopt, QWidget *parent = nullptr);

    // Shows `value` (a dash when it is missing or empty) in the palette in force, with the dot
    // when `dotColor` is given.
    void setValue(const std::optional<QString> &value, std::optional<QColor> dotColor);

    const QString &label() const { return m_label; }
    // The value as shown, "—" when there is none.
    QString shownValue() const;
    const std::optional<QColor> &dotColor() const { return m_dotColor; }

signals:
    // The pointer came over the cell (true) or left it (false).
    void hoverChanged(bool inside);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_label;
    bool m_mono;
    std::optional<QColor> m_dotColor;
    Surface *m_dot;
    QLabel *m_caption;
    SelectableText *m_value;
};

} // namespace korvis::ui
