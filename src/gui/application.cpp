#include "gui/application.h"

#include "core/environment.h"
#include "gui/style.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void SetUpApplication(QApplication &app)
{
    // The name alone: a display name would be appended to every window title by the window
    // system, and the main window's title is its own.
    SetUpCoreApplication();
    // The calendar and Qt's own dialogs speak French too.
    const QLocale french(QLocale::French, QLocale::France);
    // The window system names the program's windows after its desktop entry.
    QGuiApplication::setDesktopFileName(DesktopFileName);
    auto *translator = new QTranslator(&app);
    if (translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    ApplyAuricStyle(app);
}
