#pragma once

#include <QWidget>

namespace korvis::ui {

// A one-pixel divider in the hairline colour, stretched along its orientation.
class Hairline : public QWidget
{
    Q_OBJECT

public:
    explicit Hairline(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvis::ui
