#include "gui/style.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

void ApplyAuricStyle(QApplication &app)
{
    // The sheet is drawn over Fusion with a light palette of its own, so the program looks the
    // same on every desktop, a dark one included: no text takes the desktop's colours.
    if (QStyle *base = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(base);
    QPalette palette(QColor(0xfb, 0xf8, 0xef));
    palette.setColor(QPalette::Window, QColor(0xfb, 0xf8, 0xef));
    palette.setColor(QPalette::WindowText, QColor(0x2b, 0x21, 0x08));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xfb, 0xf8, 0xef));
    palette.setColor(QPalette::Text, QColor(0x2b, 0x21, 0x08));
    palette.setColor(QPalette::Button, QColor(0xf1, 0xe3, 0xb5));
    palette.setColor(QPalette::ButtonText, QColor(0x2b, 0x21, 0x08));
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xf8, 0xe1));
    palette.setColor(QPalette::ToolTipText, QColor(0x2b, 0x21, 0x08));
    palette.setColor(QPalette::PlaceholderText, QColor(0xa5, 0x9e, 0x8c));
    palette.setColor(QPalette::Highlight, QColor(0xa9, 0x86, 0x31));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x8a, 0x6a, 0x1f));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xa5, 0x9e, 0x8c));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xa5, 0x9e, 0x8c));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xa5, 0x9e, 0x8c));
    QApplication::setPalette(palette);
    QFile sheet(QStringLiteral(":/style/auric.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

QIcon ImageListIcon(Icon icon)
{
    if (icon == Icon::None)
        return {};
    return QIcon(QStringLiteral(":/icons/icon%1." TARSEL_ICON_FORMAT)
                     .arg(int(icon), 2, 10, QLatin1Char('0')));
}

QIcon ProgramIcon()
{
    // SVG drawings, or the PNGs rendered from them where Qt has no SVG reader.
    return QIcon(QStringLiteral(":/icons/tarsel." TARSEL_ICON_FORMAT));
}
