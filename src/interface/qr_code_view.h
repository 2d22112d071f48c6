#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include "app/send_code.h"

class QPainter;

namespace korvis::ui {

// Paints a QR symbol's dark modules in opaque black, nothing else. Every module is a whole
// number of device pixels, so the code stays sharp at any scale; the symbol is centred in
// the area, and what the whole modules leave over adds to the quiet zone.
class QrPainter
{
public:
    explicit QrPainter(QrCode symbol = {});

    const QrCode &symbol() const { return m_symbol; }
    // Where the symbol lands inside `area` when painted at `devicePixelRatio`.
    static QRectF symbolRect(const QrCode &symbol, const QRectF &area, double devicePixelRatio);
    void paint(QPainter &painter, const QRectF &area) const;

private:
    QrCode m_symbol;
};

// A send code's QR symbol on a white square with a white quiet zone of at least `quietZone` on
// every side, white whatever the palette, since phones scan dark modules on light ground.
class QrCodeView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int quietZone = 12;

    explicit QrCodeView(int size, QWidget *parent = nullptr);

    void setCode(const SendCode &code);
    // The link that the symbol encodes.
    const QString &text() const { return m_text; }
    const QrCode &symbol() const { return m_painter.symbol(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QrPainter m_painter;
};

} // namespace korvis::ui
