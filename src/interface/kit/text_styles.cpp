#include "interface/kit/text_styles.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>

namespace korvis::ui {

namespace {

double pointsPerPixel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}

// Without an emoji face, an emoji in a message draws as an empty box. macOS finds its own;
// on Linux scripts/install-deps installs this one.
QString emojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

QFont sized(QFont font, double pixelSize, int weight)
{
    font.setPointSizeF(pixelSize * pointsPerPixel());
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

QFont uiFont(double pixelSize, int weight)
{
    QFont font;
    // The platform's UI face first; Inter where installed on Linux; then whatever the system
    // offers; emoji last, for the messages that carry them.
    font.setFamilies({QStringLiteral(".AppleSystemUIFont"), QStringLiteral("Inter"),
                      QFont().family(), emojiFamily()});
    return sized(font, pixelSize, weight);
}

TextStyle monoStyle(const QColor &color, double pixelSize, int weight)
{
    QFont font;
    // Every family here draws figures of one width, which is what aligns amounts.
    font.setFamilies({QStringLiteral("SF Mono"), QStringLiteral("Menlo"),
                      QStringLiteral("JetBrains Mono"), QStringLiteral("Monaco"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Courier"),
                      emojiFamily()});
    font.setStyleHint(QFont::Monospace);
    return {sized(font, pixelSize, weight), color};
}

TextStyle labelStyle(const LedgerPalette &palette)
{
    QFont font = uiFont(9.5, 700);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return {font, palette.inkFaint};
}

void applyStyle(QLabel *label, const TextStyle &style)
{
    label->setFont(style.font);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, style.color);
    colors.setColor(QPalette::Text, style.color);
    label->setPalette(colors);
}

QLabel *captionLabel(const QString &text, const LedgerPalette &palette)
{
    return styledLabel(text.toUpper(), labelStyle(palette));
}

QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setContentsMargins(0, 0, 0, 0);
    label->setTextFormat(Qt::PlainText);
    applyStyle(label, style);
    return label;
}

} // namespace korvis::ui
