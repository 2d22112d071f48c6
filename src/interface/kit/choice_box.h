#pragma once

#include <QComboBox>

namespace korvis::ui {

// The program's drop-down choice: a combo box in the look of the kit's fields (canvas fill,
// hairline outline, rounded corners, ink text and a caret) whose list drops below it in the
// look of the kit's menus, restyled as the appearance changes.
class ChoiceBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ChoiceBox(QWidget *parent = nullptr);

    // Tall enough for the field's text at the window's size, as the text fields beside it.
    static constexpr int fieldHeight = 26;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
};

} // namespace korvis::ui
