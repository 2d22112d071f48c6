#pragma once

#include <optional>

#include <QAbstractButton>
#include <QColor>

#include "interface/kit/icons.h"

namespace korvis::ui {

struct BarButtonOptions
{
    std::optional<Icon> icon;
    bool primary = false;
    bool active = false;
    bool iconOnly = false;
    QString tooltip;

    bool operator==(const BarButtonOptions &) const = default;
};

// The button of the whole program: 24 high, rounded, an optional icon and a label. A button
// without an action is disabled (setEnabled(false)).
class BarButton : public QAbstractButton
{
    Q_OBJECT

public:
    using Options = BarButtonOptions;

    // How the button draws in its current state.
    struct Look
    {
        QColor text;
        QColor fill;
        QColor outline;
    };

    explicit BarButton(const QString &label, Options options = {}, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    const Options &options() const { return m_options; }
    void setLabel(const QString &label);
    void setOptions(Options options);
    bool isHovered() const { return m_hovered; }
    Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_label;
    Options m_options;
    bool m_hovered = false;
};

} // namespace korvis::ui
