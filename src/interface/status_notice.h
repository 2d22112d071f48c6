#pragma once

#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace korvis::ui {

// The free middle of the status bar, where a short confirmation shows, such as what an export
// wrote: at once, for a few seconds, and then fading away. It takes only the room the bar has
// to spare, and a long text gives up its middle there, where a path has the least to tell.
class StatusNotice : public QWidget
{
    Q_OBJECT

public:
    static constexpr int holdMs = 3000;
    static constexpr int fadeMs = 700;

    explicit StatusNotice(QWidget *parent = nullptr);

    // Shows `text` in place of any notice still showing, and starts its time anew.
    void announce(const QString &text);
    // Takes the notice away at once.
    void dismiss();
    // Empty while no notice shows.
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setText(const QString &text);

    QString m_text;
    double m_opacity = 1;
    QTimer m_hold;
    QVariantAnimation m_fade;
};

} // namespace korvis::ui
