#pragma once

#include <QLabel>

namespace korvis::ui {

// One line of text that gives up width first and ends in an ellipsis when it has to.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvis::ui
