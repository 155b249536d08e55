#include "gui/exclusionswindow.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "gui/exclusionswindow_texts.h"
#include "gui/messagebox.h"
#include "gui/placement.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QVBoxLayout>

namespace Texts = ExclusionsWindowTexts;

namespace
{

const QStringList DelphiPreset = {
    QStringLiteral("*.ini"), QStringLiteral("*.dcu"), QStringLiteral("*.cfg"),
    QStringLiteral("*.dof"), QStringLiteral("*.dsk"), QStringLiteral("*.ddp"),
    QStringLiteral("*.zip"),
};

constexpr QSize DesignedClientSize(233, 263);

} // namespace

TForm_exclu::TForm_exclu(QWidget *parent, const QString &settingsFile, const QString &listFile)
    : QDialog(parent), m_settingsFile(settingsFile), m_listFile(listFile)
{
    setObjectName(QStringLiteral("Form_exclu"));
    setWindowFlags(Qt::Tool);
    setWindowTitle(Texts::WindowCaption);

    auto *menuBar = new QMenuBar(this);
    QMenu *examples = menuBar->addMenu(Texts::ExamplesMenuCaption);
    QAction *delphi = examples->addAction(Texts::DelphiItemCaption);
    delphi->setObjectName(QStringLiteral("Delphi1"));
    connect(delphi, &QAction::triggered, this, &TForm_exclu::Delphi1Click);

    Liste_EXCLUS = new QListWidget(this);
    Liste_EXCLUS->setObjectName(QStringLiteral("Liste_EXCLUS"));
    Liste_EXCLUS->setAccessibleName(Texts::ListName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(Liste_EXCLUS);
    resize(DesignedClientSize);

    // A bad stored placement is reported but still lets the list be read: the list is written
    // back at every closing, so an unread list would wipe the file.
    // Without a stored placement the window first opens over the main window.
    try {
        const IniDocument settings(m_settingsFile);
        if (!settings.readString(ExeBaseName(false), objectName(), QString()).isEmpty())
            LoadFormPlacement(this, settings);
    } catch (const std::exception &e) {
        Messages::show(parent, Messages::Error, errorMessage(e));
    }
    try {
        const ListFile list = ReadListFile(m_listFile);
        Liste_EXCLUS->addItems(list.lines);
        m_encoding = list.encoding;
        m_listRead = true;
    } catch (const std::exception &e) {
        Messages::show(parent, Messages::Error,
                       Texts::ReadErrorText.arg(m_listFile, errorMessage(e)));
    }
}

QStringList TForm_exclu::patterns() const
{
    QStringList lines;
    lines.reserve(Liste_EXCLUS->count());
    for (int row = 0; row < Liste_EXCLUS->count(); ++row)
        lines.append(Liste_EXCLUS->item(row)->text());
    return lines;
}

void TForm_exclu::Delphi1Click()
{
    Liste_EXCLUS->clear();
    Liste_EXCLUS->addItems(DelphiPreset);
}

void TForm_exclu::closeEvent(QCloseEvent *event)
{
    // A refused placement write does not keep the list from being saved.
    try {
        SaveFormPlacement(this, m_settingsFile);
    } catch (const std::exception &e) {
        Messages::show(this, Messages::Error, errorMessage(e));
    }
    // A list that could not be read is not replaced by an empty one.
    try {
        if (m_listRead || !patterns().isEmpty())
            WriteListFile(m_listFile, patterns(), m_encoding);
    } catch (const std::exception &e) {
        Messages::show(this, Messages::Error,
                       Texts::WriteErrorText.arg(m_listFile, errorMessage(e)));
    }
    QDialog::closeEvent(event);
}

void TForm_exclu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
