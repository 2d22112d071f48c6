/*
 * Decides between the light and the dark palette and announces a switch. The forced brightness, or
 * else the system palette, feeds `update()`, which emits `changed()` when the result differs from
 * the stored one. The event filter runs the same path when the system's look changes. Applying the
 * theme is a separate step on a given window: nothing here calls it, so a switch reaches a window
 * when its owner applies the new palette.
 */
#include "interface/kit/appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include "interface/kit/focus_ring.h"
#include "interface/kit/scroll_bars.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

Appearance &Appearance::instance()
{
    static Appearance *appearance = new Appearance; // lives as long as the process
    return *appearance;
}

Appearance::Appearance()
{
    m_brightness = systemBrightness();
    // The filter sits on the application object, so events for other objects pass through it too;
    // hence the `watched == qApp` test in `eventFilter`.
    qApp->installEventFilter(this);
}

void Appearance::force(std::optional<Brightness> brightness)
{
    // Passing none lifts the override, and `update()` falls back to the system's brightness at
    // once.
    m_forced = brightness;
    update();
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp
        && (event->type() == QEvent::ApplicationPaletteChange
            || event->type() == QEvent::ThemeChange))
        update();
    return QObject::eventFilter(watched, event);
}

void Appearance::update()
{
    const Brightness next = m_forced.value_or(systemBrightness());
    // Several palette events can arrive for one change, and a forced brightness hides system
    // changes; neither makes listeners restyle for nothing.
    if (next == m_brightness)
        return;
    m_brightness = next;
    emit changed();
}

Brightness Appearance::systemBrightness()
{
    const QPalette system = QGuiApplication::palette();
    // Equal lightness counts as light.
    return system.color(QPalette::Window).lightnessF()
                   < system.color(QPalette::WindowText).lightnessF()
               ? Brightness::dark
               : Brightness::light;
}

void Appearance::applyTheme(QWidget *window, const LedgerPalette &palette)
{
    QPalette colors = window->palette();
    // Active and inactive get the same colours, so a window looks no different when it loses
    // activation. The disabled group gets just its three text colours below and otherwise keeps
    // what the window's palette held.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Window, palette.canvas);
        colors.setColor(group, QPalette::Base, palette.canvas);
        colors.setColor(group, QPalette::AlternateBase, palette.well);
        colors.setColor(group, QPalette::WindowText, palette.ink);
        colors.setColor(group, QPalette::Text, palette.ink);
        colors.setColor(group, QPalette::ButtonText, palette.ink);
        colors.setColor(group, QPalette::Button, palette.bar);
        colors.setColor(group, QPalette::PlaceholderText, palette.inkFaint);
        colors.setColor(group, QPalette::Highlight, withOpacity(palette.ink, 0.18));
        colors.setColor(group, QPalette::HighlightedText, palette.ink);
        colors.setColor(group, QPalette::Mid, palette.hairline);
        colors.setColor(group, QPalette::Dark, palette.border);
    }
    colors.setColor(QPalette::Disabled, QPalette::WindowText, palette.inkFaint);
    colors.setColor(QPalette::Disabled, QPalette::Text, palette.inkFaint);
    colors.setColor(QPalette::Disabled, QPalette::ButtonText, palette.inkFaint);
    window->setPalette(colors);
    window->setFont(uiFont(12.5));
    // Stock controls take the kit's look wherever they are.
    thinScrollBars();
    FocusRing::follow();

    // Tooltips are top-level windows: they take the application-wide tooltip palette. (An
    // application style sheet would give them rounded corners, but it also re-polishes every
    // widget and drops the fills that views set on their scroll areas.)
    QPalette tip = QToolTip::palette();
    // On the light palette the tooltip is inverted, canvas text on ink; on the dark one it is ink
    // text on the well colour.
    const QColor fill = palette.isDark() ? palette.well : palette.ink;
    const QColor text = palette.isDark() ? palette.ink : palette.canvas;
    tip.setColor(QPalette::ToolTipBase, fill);
    tip.setColor(QPalette::ToolTipText, text);
    tip.setColor(QPalette::Window, fill);
    tip.setColor(QPalette::WindowText, text);
    QToolTip::setPalette(tip);
    QToolTip::setFont(uiFont(11));
}

} // namespace korvis::ui
