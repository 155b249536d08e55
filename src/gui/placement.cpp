#include "gui/placement.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "core/settingskeys.h"

#include <QAction>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace
{

const QString OptionPrefix = QStringLiteral("chk_");
const QString PartSeparator = QStringLiteral(":");

// The position is the window's outer position; the size is taken inside the frame, because
// the frame is only known once the window is shown and the placement is loaded before that:
// an outer size would make the window grow by its frame at every start.
QString placementText(const QWidget *window)
{
    const QPoint position = window->frameGeometry().topLeft();
    return QStringLiteral("%1:%2:%3:%4")
        .arg(position.x())
        .arg(position.y())
        .arg(window->width())
        .arg(window->height());
}

int wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw TarselError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(text));
    return value;
}

QList<QAction *> optionItems(const QWidget *window)
{
    QList<QAction *> items;
    const QList<QAction *> actions = window->findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->objectName().startsWith(OptionPrefix))
            items.append(action);
    }
    return items;
}

} // namespace

void SaveFormPlacement(QWidget *window, const QString &file)
{
    IniDocument ini(file);
    SaveFormPlacement(window, ini);
    ini.save();
}

void SaveFormPlacement(QWidget *window, IniDocument &ini)
{
    ini.writeString(ExeBaseName(false), window->objectName(), placementText(window));
}

void LoadFormPlacement(QWidget *window, const QString &file)
{
    LoadFormPlacement(window, IniDocument(file));
}

void LoadFormPlacement(QWidget *window, const IniDocument &ini)
{
    const QStringList parts =
        SplitText(ini.readString(ExeBaseName(false), window->objectName(), placementText(window)),
                  PartSeparator);
    const int storedLeft = wholeNumber(parts.value(0));
    const int storedTop = wholeNumber(parts.value(1));
    const int storedWidth = wholeNumber(parts.value(2));
    const int storedHeight = wholeNumber(parts.value(3));

    const QRect placed = PlacementWithin(QRect(storedLeft, storedTop, storedWidth, storedHeight),
                                         window->screen()->availableGeometry());
    window->move(placed.topLeft());
    window->resize(placed.size());
}

QRect PlacementWithin(const QRect &stored, const QRect &area)
{
    const int width = qMin(stored.width(), area.width());
    const int height = qMin(stored.height(), area.height());
    const int left = qBound(area.left(), stored.left(), area.left() + area.width() - width);
    const int top = qBound(area.top(), stored.top(), area.top() + area.height() - height);
    return QRect(left, top, width, height);
}

void SaveCheckOptions(QWidget *window, const QString &file)
{
    IniDocument ini(file);
    SaveCheckOptions(window, ini);
    ini.save();
}

void SaveCheckOptions(QWidget *window, IniDocument &ini, const QStringList &keep)
{
    for (const QAction *item : optionItems(window))
        if (!keep.contains(item->objectName()))
            ini.writeBool(SettingsKeys::OptionsSection, item->objectName(), item->isChecked());
}

void LoadCheckOptions(QWidget *window, const QString &file)
{
    LoadCheckOptions(window, IniDocument(file));
}

QStringList LoadCheckOptions(QWidget *window, const IniDocument &ini)
{
    QStringList damagedItems;
    for (QAction *item : optionItems(window)) {
        bool damaged = false;
        item->setChecked(ini.readBool(SettingsKeys::OptionsSection, item->objectName(),
                                      item->isChecked(), &damaged));
        if (damaged)
            damagedItems.append(item->objectName());
    }
    return damagedItems;
}
