#pragma once

#include <QWidget>

namespace korvis::ui {

// A one-pixel divider in the hairline colour, stretched along the other direction.
class Hairline : public QWidget
{
    Q_OBJECT

public:
    explicit Hairline(bool vertical = false, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvis::ui
