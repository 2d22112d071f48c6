#pragma once

#include <optional>

#include <QTimer>
#include <QWidget>

namespace korvis::ui {

// A thin bar that fills with the share of work done, or, while the share is unknown, sends a
// short stretch along the track to show that work goes on.
class ProgressLine : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressLine(QWidget *parent = nullptr);

    // 0 to 1; none while unknown.
    void setShare(std::optional<double> share);
    const std::optional<double> &share() const { return m_share; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followShare();

    std::optional<double> m_share;
    QTimer m_tick;
    int m_phase = 0;
};

} // namespace korvis::ui
