#include "gui/placement.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"

#include <QEvent>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace
{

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

const char *const ShownPlacementProperty = "tarselShownPlacement";

// What the window manager adds around the window; none before it has framed the shown window.
QMargins frameMargins(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

bool frameKnown(const QWidget *window)
{
    return window->frameGeometry() != window->geometry();
}

// Places the window inside its screen's available area, frame included.
void placeWithin(QWidget *window, const QRect &stored)
{
    const QRect placed =
        PlacementWithin(stored, window->screen()->availableGeometry(), frameMargins(window));
    window->move(placed.topLeft());
    window->resize(placed.size());
}

// Once the window manager has framed the window, places it once more, frame and all.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && m_window->isVisible() &&
            (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) &&
            frameKnown(m_window)) {
            m_window->removeEventFilter(this);
            placeWithin(m_window, QRect(m_window->frameGeometry().topLeft(), m_window->size()));
            MarkPlacementShown(m_window);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_window;
};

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

    placeWithin(window, QRect(storedLeft, storedTop, storedWidth, storedHeight));
}

QRect PlacementWithin(const QRect &stored, const QRect &area, const QMargins &frame)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const int width = qMin(stored.width(), area.width() - frameWidth);
    const int height = qMin(stored.height(), area.height() - frameHeight);
    // Where the window cannot shrink enough, its title bar stays on the screen.
    const int left =
        qMax(area.left(), qMin(stored.left(), area.left() + area.width() - width - frameWidth));
    const int top =
        qMax(area.top(), qMin(stored.top(), area.top() + area.height() - height - frameHeight));
    return QRect(left, top, width, height);
}

void KeepFrameOnScreen(QWidget *window)
{
    new FrameWatch(window);
}

void MarkPlacementShown(QWidget *window)
{
    window->setProperty(ShownPlacementProperty, placementText(window));
}

bool PlacementChangedSinceShown(const QWidget *window)
{
    return window->property(ShownPlacementProperty).toString() != placementText(window);
}
