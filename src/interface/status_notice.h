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
    // How long a notice shows whole, and then how long it takes to fade away.
    struct Timing
    {
        int holdMs = 3000;
        int fadeMs = 700;
    };

    explicit StatusNotice(QWidget *parent = nullptr);

    // The window keeps the default; a test shortens it to see a notice through to its end
    // without waiting seconds for it.
    void setTiming(Timing timing);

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
