#pragma once

#include <optional>

#include <QObject>

#include "interface/kit/ledger_palette.h"

class QWidget;

namespace korvis::ui {

// Which palette applies: the system's appearance, unless one was forced (--appearance, the
// screenshots). Qt 6.4 cannot ask the platform for its colour scheme, so the system palette
// decides: a window colour darker than its text means a dark appearance. Palette and theme
// changes of the system are followed as they come.
class Appearance : public QObject
{
    Q_OBJECT

public:
    // The one instance; needs a QGuiApplication.
    static Appearance &instance();

    Brightness brightness() const { return m_brightness; }
    const LedgerPalette &palette() const { return LedgerPalette::of(m_brightness); }
    void force(std::optional<Brightness> brightness);

    // The application theme of the palette on `window`: its Qt palette, tooltip look and
    // default font; and, for the whole application, thin scroll bars and the focus ring. The
    // application's own palette stays the system's, which is what tells the appearance.
    static void applyTheme(QWidget *window, const LedgerPalette &palette);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Appearance();
    void update();
    static Brightness systemBrightness();

    std::optional<Brightness> m_forced;
    Brightness m_brightness = Brightness::light;
};

// The palette that views draw with now.
inline const LedgerPalette &ledger()
{
    return Appearance::instance().palette();
}

} // namespace korvis::ui
