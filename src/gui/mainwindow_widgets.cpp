// Building the main window: its widgets, menus, pop-up menus and tray icon, and the view options.

#include "gui/mainwindow.h"

#include "core/criterion.h"
#include "core/inifile.h"
#include "core/settingskeys.h"
#include "gui/console.h"
#include "gui/folderfield.h"
#include "gui/historycombo.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/selectiongrid.h"
#include "gui/style.h"
#include "run/archivejob.h"
#include "run/processrunner.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace Texts = MainWindowTexts;

// Builds a menu entry that stands for an existing command. It copies the command's icon, caption,
// status tip and enabled state, and a click triggers the command, so the command's handlers run
// whichever entry or button is used. A non-empty ownShortcut replaces the command's own, e.g.
// Ctrl+X on the exclusions entry; otherwise the command's shortcut is copied. The form owns the
// entry.
QAction *TForm1::newItem(QMenu *menu, const char *name, QAction *action,
                         const QKeySequence &ownShortcut)
{
    auto *item = new QAction(action->icon(), action->text(), this);
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(ownShortcut.isEmpty() ? action->shortcut() : ownShortcut);
    item->setEnabled(action->isEnabled());
    item->setStatusTip(action->statusTip());
    // Only the enabled state follows later changes of the command; a new caption or icon set on it
    // afterwards does not reach this entry.
    connect(action, &QAction::changed, item,
            [item, action] { item->setEnabled(action->isEnabled()); });
    connect(item, &QAction::triggered, action, &QAction::trigger);
    menu->addAction(item);
    return item;
}

// A checkable option item owned by the form. With a null handler it has no click handler of its
// own, and it is read only through options() or through the connection buildMenus adds to every
// option.
QAction *TForm1::newOption(QMenu *menu, const char *name, const QString &caption,
                           void (TForm1::*handler)())
{
    auto *item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    if (handler)
        connect(item, &QAction::triggered, this, handler);
    menu->addAction(item);
    return item;
}

// Pairs each option item with the WindowOptions member it stands for. options() and showOptions()
// both walk this array, so adding an option takes one entry here and a matching array size. The
// pointers are read as they stand, which is why buildMenus calls showOptions only once all twelve
// items exist.
std::array<TForm1::OptionItem, 12> TForm1::optionItems() const
{
    return {{{chk_AffDossierTrouve, &WindowOptions::foundFolders},
             {chk_AFFConsole, &WindowOptions::console},
             {chk_ZIP, &WindowOptions::zip},
             {chk_Zip_PW, &WindowOptions::zipPassword},
             {chk_AutoRun, &WindowOptions::autoRun},
             {chk_AutoCopy, &WindowOptions::autoCopy},
             {chk_OPEN, &WindowOptions::openTarget},
             {chk_FORCE, &WindowOptions::force},
             {chk_AutoClose, &WindowOptions::autoClose},
             {chk_SinceLast, &WindowOptions::sinceLast},
             {chk_Verify, &WindowOptions::verify},
             {chk_Zip_AES, &WindowOptions::aes}}};
}

WindowOptions TForm1::options() const
{
    WindowOptions options;
    for (const OptionItem &option : optionItems())
        options.*option.tick = option.item->isChecked();
    return options;
}

void TForm1::showOptions(const WindowOptions &options)
{
    // setChecked does not emit QAction::triggered, so showing loaded or default options neither
    // marks them as changed by the user nor writes them at once.
    for (const OptionItem &option : optionItems())
        option.item->setChecked(options.*option.tick);
}

// Creates the menu bar's five menus, the two folder pop-up menus and every option item, and wires
// each option to the settings. Most entries mirror command actions through newItem; the rest are
// plain actions built by plainItem below.
void TForm1::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // The menu bar shows the captions: Qt would draw a menu's icon in place of its caption.
    auto addMenu = [bar](const char *name, const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    // Icon::None builds an action without an icon. A null handler leaves the action with no click
    // handler, as for the first two manual steps.
    auto plainItem = [this](QMenu *menu, const char *name, const QString &caption, Icon icon,
                            void (TForm1::*handler)()) {
        QAction *item = icon == Icon::None ? new QAction(caption, this)
                                           : new QAction(ImageListIcon(icon), caption, this);
        item->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(item, &QAction::triggered, this, handler);
        menu->addAction(item);
        return item;
    };

    QMenu *file = addMenu("Fichier1", Texts::FileMenu);
    // The selection and copy entries keep their commands' own shortcuts; the exclusions entry,
    // LOCATE_7Z and the three openers get Ctrl shortcuts of their own.
    newItem(file, "Fichiersexclure1", exclure, QKeySequence(Qt::CTRL | Qt::Key_X));
    file->addSeparator();
    newItem(file, "b1", act_BtnSEL);
    newItem(file, "Copier1", DO_COPY);
    file->addSeparator();
    newItem(file, "mnu_ZipLocate", LOCATE_7Z, QKeySequence(Qt::CTRL | Qt::Key_Z));
    newItem(file, "OuvrirSource2", Open_Source, QKeySequence(Qt::CTRL | Qt::Key_1));
    newItem(file, "Ouvrirdestination2", Open_Cible, QKeySequence(Qt::CTRL | Qt::Key_2));
    newItem(file, "Ouvrirlefichiertemporaire1", Open_TEMP, QKeySequence(Qt::CTRL | Qt::Key_3));
    file->addSeparator();
    QAction *quit1 =
        plainItem(file, "Quitter1", Texts::QuitCaption, Icon::Exit, &TForm1::Quitter1Click);
    // The long part of the hint goes to the status tip and the short part to the tooltip; QuitHint
    // contains a '|'.
    quit1->setStatusTip(LongHint(Texts::QuitHint));
    quit1->setToolTip(ShortHint(Texts::QuitHint));

    QMenu *view = addMenu("Affchage1", Texts::ViewMenu);
    // Both view options call their handler on each click, which shows or hides the panel at once.
    chk_AffDossierTrouve = newOption(view, "chk_AffDossierTrouve", Texts::FoundFolders,
                                     &TForm1::chk_AffDossierTrouveClick);
    chk_AFFConsole =
        newOption(view, "chk_AFFConsole", Texts::ConsoleCaption, &TForm1::chk_AFFConsoleClick);
    view->addSeparator();
    plainItem(view, "Effacer1", Texts::ClearAllCaption, Icon::Cross, &TForm1::Effacer1Click);

    QMenu *options = addMenu("Options1", Texts::OptionsMenu);
    // Toggling the zip option also runs act_BtnOk_captionExecute; the password and AES options
    // have no handler of their own.
    chk_ZIP = newOption(options, "chk_ZIP", Texts::ZipOption, &TForm1::act_BtnOk_captionExecute);
    chk_Zip_PW = newOption(options, "chk_Zip_PW", Texts::PasswordOption);
    chk_Zip_AES = newOption(options, "chk_Zip_AES", Texts::AesOption);
    chk_Zip_AES->setStatusTip(Texts::AesHint);
    chk_Zip_AES->setToolTip(Texts::AesHint);
    options->addSeparator();
    chk_AutoRun = newOption(options, "chk_AutoRun", Texts::AutoRunOption);
    chk_AutoCopy = newOption(options, "chk_AutoCopy", Texts::AutoCopyOption);
    // Hidden from the menu but still listed in optionItems, so its tick is loaded, saved and
    // reported by options() like any other.
    chk_AutoCopy->setVisible(false);
    chk_OPEN = newOption(options, "chk_OPEN", Texts::OpenOption, &TForm1::chk_OPENClick);
    chk_FORCE = newOption(options, "chk_FORCE", Texts::ForceOption);
    chk_Verify = newOption(options, "chk_Verify", Texts::VerifyOption);
    chk_Verify->setStatusTip(Texts::VerifyHint);
    chk_Verify->setToolTip(Texts::VerifyHint);
    chk_AutoClose = newOption(options, "chk_AutoClose", Texts::AutoCloseOption);
    chk_SinceLast = newOption(options, "chk_SinceLast", Texts::SinceLastOption);
    chk_SinceLast->setStatusTip(Texts::SinceLastHint);
    chk_SinceLast->setToolTip(Texts::SinceLastHint);
    options->addSeparator();
    newItem(options, "INISAVE1", INI_SAVE);

    // The items start as designed; an item the user ticks or unticks is saved even over a
    // damaged stored value. The items that decide what a start does by itself are written at
    // once: a scheduled start must find them even when the window was left by "Quitter".
    showOptions(WindowOptions());
    // Members whose change is written to the settings file at once. Ticking Verify writes its bool
    // under SettingsKeys::OptionsSection straight away, whereas ticking Force only tells
    // m_settings that the user changed it.
    const QList<bool WindowOptions::*> savedAtOnce{
        &WindowOptions::autoRun, &WindowOptions::autoClose, &WindowOptions::sinceLast,
        &WindowOptions::verify, &WindowOptions::aes};
    // A second triggered connection, besides any handler newOption made. Qt calls slots in
    // connection order, so for chk_ZIP act_BtnOk_captionExecute runs before this one.
    for (const OptionItem &option : optionItems())
        connect(option.item, &QAction::triggered, this,
                [this, item = option.item, tick = option.tick,
                 atOnce = savedAtOnce.contains(option.tick)] {
                    m_settings.optionChangedByUser(tick);
                    if (atOnce)
                        RunUnguarded(this, [&] {
                            IniWriteBool(SettingsKeys::OptionsSection, OptionKeyName(tick),
                                         item->isChecked(), settingsFile());
                        });
                });

    QMenu *help = addMenu("N3", Texts::HelpMenu);
    plainItem(help, "APropos1", Texts::AboutCaption, Icon::LightBulb, &TForm1::APropos1Click);
    newItem(help, "Notes1", Notes);
    help->addSeparator();
    QMenu *manual = help->addMenu(ImageListIcon(Icon::Help), Texts::ManualMenu);
    manual->setObjectName(QStringLiteral("Modedemploi1"));
    // The submenu and the action that opens it from the Help menu carry the same object name.
    manual->menuAction()->setObjectName(QStringLiteral("Modedemploi1"));
    // The first two steps only show their text; the third triggers act_BtnSEL, as the selection
    // button does.
    plainItem(manual, "N1choisirundossierscanner1", Texts::ManualStep1, Icon::None, nullptr);
    plainItem(manual, "N2Choisirundossiercibleorecopierlesfichierstrouvs1", Texts::ManualStep2,
              Icon::None, nullptr);
    QAction *step3 = plainItem(manual, "N3Lancerlaslectiondeefichiers1", Texts::ManualStep3,
                               Icon::None, nullptr);
    connect(step3, &QAction::triggered, act_BtnSEL, &QAction::trigger);
    manual->addSeparator();
    plainItem(manual, "Utiliser7z1", Texts::Use7zCaption, Icon::None, &TForm1::Utiliser7z1Click);
    help->addSeparator();
    plainItem(help, "lchargerleprogrammedecompressionSevenZIP1", Texts::Download7zCaption,
              Icon::Globe, &TForm1::lchargerleprogrammedecompressionSevenZIP1Click);
    plainItem(help, "Cherchesilexisteunenouvelleversion1", Texts::UpdateCaption, Icon::Globe,
              &TForm1::Cherchesilexisteunenouvelleversion1Click);

    // Pop-up menus of the two folder fields. The default entry opens the field's folder, and the
    // other entries call their own handlers. Each menu is shown where its field asks for a context
    // menu.
    Popup_source = new QMenu(this);
    Popup_source->setObjectName(QStringLiteral("Popup_source"));
    Popup_source->setDefaultAction(newItem(Popup_source, "OuvrirSource3", Open_Source));
    Popup_source->addSeparator();
    plainItem(Popup_source, "B2", Texts::DesktopCaption, Icon::Desktop, &TForm1::B2Click);
    plainItem(Popup_source, "MesDocuments1", Texts::DocumentsCaption, Icon::Notepad,
              &TForm1::MesDocuments1Click);
    Popup_source->addSeparator();
    plainItem(Popup_source, "Kelvra1", Texts::KelvraCaption, Icon::None, &TForm1::Kelvra1Click);

    Popup_CIBLE = new QMenu(this);
    Popup_CIBLE->setObjectName(QStringLiteral("Popup_CIBLE"));
    Popup_CIBLE->setDefaultAction(newItem(Popup_CIBLE, "Ouvrirdestination3", Open_Cible));
    Popup_CIBLE->addSeparator();
    plainItem(Popup_CIBLE, "Bureau1", Texts::DesktopCaption, Icon::Desktop, &TForm1::Bureau1Click);
    plainItem(Popup_CIBLE, "MesDocuments2", Texts::DocumentsCaption, Icon::Notepad,
              &TForm1::MesDocuments2Click);
    Popup_CIBLE->addSeparator();
    plainItem(Popup_CIBLE, "DropBox1", Texts::DropboxCaption, Icon::None, &TForm1::DropBox1Click);

    // The menu is the context object, so the connection ends if the menu is destroyed before the
    // field.
    connect(DirSOURCE, &FolderField::contextMenuRequested, Popup_source,
            [this](const QPoint &pos) { Popup_source->popup(pos); });
    connect(DirCIBLE, &FolderField::contextMenuRequested, Popup_CIBLE,
            [this](const QPoint &pos) { Popup_CIBLE->popup(pos); });
}

void TForm1::buildWidgets()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1_client"));
    setCentralWidget(central);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    // Zero margins and spacing: the countdown, the file area and the folder panel touch the
    // window's edges and each other.
    mainLayout->setSpacing(0);

    // Returns QWidget*, hence the static_casts back to the created type around each call.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // The label's name is built from the panel's, so the panel must be named before this is
    // called.
    auto captionTitle = [](QFrame *panel, const QString &caption) {
        auto *title = new QLabel(caption, panel);
        title->setObjectName(panel->objectName() + QStringLiteral("_title"));
        return title;
    };

    // The countdown of an automatic run that a person may still keep from starting.
    lbl_Countdown = static_cast<QLabel *>(named(new QLabel(central), "lbl_Countdown"));
    // Highlight colours make the countdown stand out; the label stays hidden until a countdown
    // starts.
    lbl_Countdown->setAutoFillBackground(true);
    lbl_Countdown->setBackgroundRole(QPalette::Highlight);
    lbl_Countdown->setForegroundRole(QPalette::HighlightedText);
    lbl_Countdown->setMargin(6);
    lbl_Countdown->setWordWrap(true);
    QFont countdownFont = lbl_Countdown->font();
    countdownFont.setBold(true);
    lbl_Countdown->setFont(countdownFont);
    lbl_Countdown->hide();
    mainLayout->addWidget(lbl_Countdown);

    // The file area above the folder panel.
    Panel1 = named(new QWidget(central), "Panel1");
    auto *panel1Layout = new QHBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1: the file area takes all the height that the fixed 57-pixel folder panel leaves.
    mainLayout->addWidget(Panel1, 1);

    GroupBox2 =
        static_cast<QGroupBox *>(named(new QGroupBox(Texts::DatesGroup, Panel1), "GroupBox2"));
    // As wide as its content needs, never less than the designed 251 pixels (the calendar's
    // least width below): no explicit minimum of its own lets the window squeeze the date modes.
    GroupBox2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    panel1Layout->addWidget(GroupBox2);
    auto *datesLayout = new QVBoxLayout(GroupBox2);
    Calendar1 = static_cast<QCalendarWidget *>(named(new QCalendarWidget(GroupBox2), "Calendar1"));
    Calendar1->setFirstDayOfWeek(Qt::Monday);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    Calendar1->setGridVisible(false);
    Calendar1->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    const QMargins datesMargins = datesLayout->contentsMargins();
    // The layout's side margins are taken off the designed 251 so that the group box, margins
    // included, reaches 251. With 9-pixel margins the calendar gets at least 233 pixels, or its
    // own size hint if that is wider.
    Calendar1->setMinimumWidth(qMax(Calendar1->minimumSizeHint().width(),
                                    251 - datesMargins.left() - datesMargins.right()));
    datesLayout->addWidget(Calendar1, 1);

    // The mask, the date modes and the actions take the height they need (148 pixels as
    // designed, more with a larger font); the calendar takes the rest.
    Panel2 = named(new QWidget(GroupBox2), "Panel2");
    Panel2->setMinimumHeight(148);
    Panel2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    datesLayout->addWidget(Panel2);
    auto *panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    Panel5 = named(new QWidget(Panel2), "Panel5");
    // The mask row takes a fixed 26 pixels; the date modes and the actions share the rest of
    // Panel2.
    Panel5->setFixedHeight(26);
    auto *panel5Layout = new QHBoxLayout(Panel5);
    panel5Layout->setContentsMargins(2, 0, 2, 0);
    Label2 = static_cast<QLabel *>(named(new QLabel(Texts::MaskLabel, Panel5), "Label2"));
    Edit_Masque =
        static_cast<QLineEdit *>(named(new QLineEdit(Texts::DefaultMask, Panel5), "Edit_Masque"));
    Edit_Masque->setFixedWidth(164);
    Edit_Masque->setAcceptDrops(false); // a folder dropped on the window is the source
    // The '&' in the label's caption then moves the focus to the mask with Alt+M.
    Label2->setBuddy(Edit_Masque);
    panel5Layout->addWidget(Label2);
    panel5Layout->addWidget(Edit_Masque);
    panel2Layout->addWidget(Panel5);

    RadioGroup_DATE =
        static_cast<QGroupBox *>(named(new QGroupBox(Texts::DateGroup, Panel2), "RadioGroup_DATE"));
    SetHint(RadioGroup_DATE, Texts::DateHint);
    // Ids 0 to 2 follow Texts::DateModes; saveSettings stores checkedId(), and
    // RadioGroup_DATEClick receives the clicked id.
    RadioGroup_DATEButtons = new QButtonGroup(RadioGroup_DATE);
    RadioGroup_DATEButtons->setObjectName(QStringLiteral("RadioGroup_DATEButtons"));
    auto *radioLayout = new QHBoxLayout(RadioGroup_DATE);
    radioLayout->setContentsMargins(2, 2, 2, 2);
    radioLayout->setSpacing(2);
    const QStringList &modes = Texts::DateModes;
    for (int i = 0; i < modes.size(); ++i) {
        auto *radio = new QRadioButton(modes[i], RadioGroup_DATE);
        radio->setObjectName(QStringLiteral("RadioGroup_DATE_item%1").arg(i));
        // A date mode is never cut: the window's minimum width keeps the three whole.
        radio->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        RadioGroup_DATEButtons->addButton(radio, i);
        radioLayout->addWidget(radio);
    }
    // Tab reaches the date modes at the chosen one, as in any radio group; the arrow keys move
    // between them.
    connect(RadioGroup_DATEButtons, &QButtonGroup::buttonToggled, this,
            [](QAbstractButton *mode, bool checked) {
                mode->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            });
    // All modes start at ClickFocus before button 1 is checked, so the toggle handler then raises
    // just that one to StrongFocus. If this loop ran after the check, it would take Tab's stop
    // away from the checked mode.
    for (QAbstractButton *mode : RadioGroup_DATEButtons->buttons())
        mode->setFocusPolicy(Qt::ClickFocus);
    // The middle of the three modes is checked at start.
    RadioGroup_DATEButtons->button(1)->setChecked(true);
    panel2Layout->addWidget(RadioGroup_DATE);

    GroupBox3 =
        static_cast<QGroupBox *>(named(new QGroupBox(Texts::ActionsGroup, Panel2), "GroupBox3"));
    // At least 69 pixels for the action buttons, and Fixed vertically, so the box never grows
    // taller.
    GroupBox3->setMinimumHeight(69);
    GroupBox3->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *actionsLayout = new QHBoxLayout(GroupBox3);
    // The buttons show their command's caption and icon; its shortcut stays with the menu item,
    // so that each key has one owner.
    auto bindButton = [](QToolButton *button, QAction *action) {
        button->setText(action->text());
        button->setIcon(action->icon());
        button->setEnabled(action->isEnabled());
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
    };
    // The selection button shows its caption beside its icon and takes the width the cancel button
    // leaves.
    btn_SEL = static_cast<QToolButton *>(named(new QToolButton(GroupBox3), "btn_SEL"));
    bindButton(btn_SEL, act_BtnSEL);
    btn_SEL->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btn_SEL->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    btn_CANCEL1 = static_cast<QToolButton *>(named(new QToolButton(GroupBox3), "btn_CANCEL1"));
    bindButton(btn_CANCEL1, act_BtnCANCEL);
    // Replaces the caption bindButton copied. Because the button shows only its icon, the tooltip
    // and the accessible name carry its word.
    btn_CANCEL1->setText(Texts::CancelButton);
    btn_CANCEL1->setToolTip(Texts::CancelName);
    btn_CANCEL1->setAccessibleName(Texts::CancelName);
    btn_CANCEL1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btn_CANCEL1->setFixedWidth(53);
    btn_CANCEL1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    actionsLayout->addWidget(btn_SEL, 1);
    actionsLayout->addWidget(btn_CANCEL1);
    panel2Layout->addWidget(GroupBox3);

    group_FICHIERS =
        static_cast<QGroupBox *>(named(new QGroupBox(Texts::FilesGroup, Panel1), "group_FICHIERS"));
    // Stretch 1: the files group takes all the width that GroupBox2's fixed policy leaves.
    panel1Layout->addWidget(group_FICHIERS, 1);
    auto *filesLayout = new QVBoxLayout(group_FICHIERS);
    splitter_FICHIERS = static_cast<QSplitter *>(
        named(new QSplitter(Qt::Vertical, group_FICHIERS), "splitter_FICHIERS"));
    filesLayout->addWidget(splitter_FICHIERS, 1);

    panel_DossierTrouve =
        static_cast<QFrame *>(named(new QFrame(splitter_FICHIERS), "panel_DossierTrouve"));
    auto *foundLayout = new QVBoxLayout(panel_DossierTrouve);
    foundLayout->setContentsMargins(0, 0, 0, 0);
    foundLayout->setSpacing(0);
    foundLayout->addWidget(captionTitle(panel_DossierTrouve, Texts::FoundFolders));
    ListBox_PATH =
        static_cast<QListWidget *>(named(new QListWidget(panel_DossierTrouve), "ListBox_PATH"));
    ListBox_PATH->setFrameShape(QFrame::NoFrame);
    // Two columns: each entry takes half of the list's width.
    ListBox_PATH->setFlow(QListView::TopToBottom);
    ListBox_PATH->setWrapping(true);
    ListBox_PATH->setResizeMode(QListView::Adjust);
    foundLayout->addWidget(ListBox_PATH, 1);
    // itemClicked comes only from a click. setCurrentRow in selectFiles does not emit it, so a new
    // selection does not move the grid.
    connect(ListBox_PATH, &QListWidget::itemClicked, this, &TForm1::ListBox_PATHClick);

    // The form owns the model; selectFiles passes its rows to the run, and walkProgress flushes
    // new rows into it.
    ValueListEditorModel = new SelectionGridModel(this);
    ValueListEditorModel->setObjectName(QStringLiteral("ValueListEditorModel"));
    ValueListEditor1 =
        static_cast<QTableView *>(named(new QTableView(splitter_FICHIERS), "ValueListEditor1"));
    ValueListEditor1->setModel(ValueListEditorModel);
    // Whole rows are selected, nothing is edited in place, and rows keep a fixed height of 18
    // pixels.
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(18);
    // The path column takes what the date column leaves; the date column can be resized.
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    ValueListEditor1->setColumnWidth(1, 125);
    ValueListEditor1->setWordWrap(false);
    // Long paths lose their beginning rather than their end, so the file name stays visible.
    ValueListEditor1->setTextElideMode(Qt::ElideLeft);
    // At the start, 129 pixels go to the found folders and 400 to the grid; only the found-folders
    // pane can be collapsed.
    splitter_FICHIERS->setSizes({129, 400});
    splitter_FICHIERS->setCollapsible(1, false);

    Memo1 = static_cast<Console *>(named(new Console(group_FICHIERS), "Memo1"));
    // setFixedHeight sets both bounds to 52, and the next line lowers only the minimum. The
    // console can therefore shrink to 7 pixels but never grows beyond 52.
    Memo1->setFixedHeight(52);
    Memo1->setMinimumHeight(7);
    filesLayout->addWidget(Memo1);

    // The folder panel at the bottom.
    JvCaptionPanel1 = static_cast<QFrame *>(named(new QFrame(central), "JvCaptionPanel1"));
    // The fixed height keeps the folder panel out of the vertical stretch.
    JvCaptionPanel1->setFixedHeight(57);
    mainLayout->addWidget(JvCaptionPanel1);
    auto *captionLayout = new QVBoxLayout(JvCaptionPanel1);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->setSpacing(0);
    captionLayout->addWidget(captionTitle(JvCaptionPanel1, Texts::FoldersPanel));
    auto *fieldsRow = new QHBoxLayout;
    fieldsRow->setContentsMargins(0, 0, 0, 0);
    fieldsRow->setSpacing(0);
    captionLayout->addLayout(fieldsRow, 1);

    // Each history box is a 22-pixel button whose list opens at least 400 pixels wide. Like the
    // mask, it refuses drops, and it carries the history hint.
    auto historyBox = [](QWidget *parent, const char *name) {
        auto *box = new QComboBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        box->setFixedWidth(22);
        box->view()->setMinimumWidth(400);
        box->setAcceptDrops(false);
        SetHint(box, Texts::HistoryHint);
        return box;
    };

    pan_source = named(new QWidget(JvCaptionPanel1), "pan_source");
    auto *sourceLayout = new QHBoxLayout(pan_source);
    sourceLayout->setContentsMargins(2, 2, 2, 2);
    Label1 = static_cast<QLabel *>(named(new QLabel(Texts::SourceLabel, pan_source), "Label1"));
    JvComboSources = historyBox(pan_source, "JvComboSources");
    DirSOURCE = static_cast<FolderField *>(named(new FolderField(pan_source), "DirSOURCE"));
    sourceLayout->addWidget(Label1);
    sourceLayout->addWidget(JvComboSources);
    sourceLayout->addWidget(DirSOURCE, 1);
    fieldsRow->addWidget(pan_source);

    Panel6 = named(new QWidget(JvCaptionPanel1), "Panel6");
    auto *targetLayout = new QHBoxLayout(Panel6);
    targetLayout->setContentsMargins(2, 2, 2, 2);
    Label3 = static_cast<QLabel *>(named(new QLabel(Texts::TargetLabel, Panel6), "Label3"));
    DirCIBLE = static_cast<FolderField *>(named(new FolderField(Panel6), "DirCIBLE"));
    // The target's history box sits to the right of its field, the source's to the left of its
    // field.
    JvComboCibles = historyBox(Panel6, "JvComboCibles");
    targetLayout->addWidget(Label3);
    targetLayout->addWidget(DirCIBLE, 1);
    targetLayout->addWidget(JvComboCibles);
    fieldsRow->addWidget(Panel6, 1);

    // What screen readers say, and the way Tab goes: in reading order, the dates column, the
    // files, then the folder row from left to right.
    const QList<QPair<QWidget *, QString>> names = {
        {DirSOURCE, Texts::SourceName},
        {DirSOURCE->browseButton(), Texts::SourceBrowseName},
        {JvComboSources, Texts::SourceHistoryName},
        {DirCIBLE, Texts::TargetName},
        {DirCIBLE->browseButton(), Texts::TargetBrowseName},
        {JvComboCibles, Texts::TargetHistoryName},
        {Edit_Masque, Texts::MaskName},
        {Calendar1, Texts::DayName},
        {ListBox_PATH, Texts::FoundFoldersName},
        {ValueListEditor1, Texts::FilesName},
        {Memo1, Texts::ConsoleName}};
    for (const auto &[widget, name] : names) {
        widget->setAccessibleName(name);
        // A compound widget's focus proxy gets the same name, so a screen reader announces it for
        // the inner part that takes the focus.
        if (QWidget *proxy = widget->focusProxy())
            proxy->setAccessibleName(name);
    }
    DirSOURCE->browseButton()->setToolTip(Texts::SourceBrowseName);
    DirCIBLE->browseButton()->setToolTip(Texts::TargetBrowseName);
    const QList<QWidget *> folderRow = {Memo1,
                                        JvComboSources,
                                        DirSOURCE->edit(),
                                        DirSOURCE->browseButton(),
                                        DirCIBLE->edit(),
                                        DirCIBLE->browseButton(),
                                        JvComboCibles};
    // Links each widget to the next: seven widgets, six calls, from the console through the source
    // row to the target's history box.
    for (qsizetype i = 1; i < folderRow.size(); ++i)
        setTabOrder(folderRow[i - 1], folderRow[i]);

    // The status bar: panels 0 to 2 of fixed width, panel 3 takes the rest of the bar, its
    // designed width at least, and shows its whole text as a tooltip (setPanelText).
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    // The designed widths of panels 0 to 3; for panel 3 this is only a minimum.
    const int widths[4] = {40, 60, 100, 200};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusBar1_panel%1").arg(i));
        // Panels 0 and 1 are centred; panels 2 and 3 are left-aligned.
        StatusPanels[i]->setAlignment((i < 2 ? Qt::AlignHCenter : Qt::AlignLeft) |
                                      Qt::AlignVCenter);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        if (i < 3) {
            StatusPanels[i]->setFixedWidth(widths[i]);
            StatusBar1->addWidget(StatusPanels[i]);
        } else {
            // A long text is cut at the panel's end rather than widening the window.
            StatusPanels[i]->setMinimumWidth(widths[i]);
            StatusPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            StatusBar1->addWidget(StatusPanels[i], 1);
        }
    }
    // Panels 1 and 2 are at least wide enough for their usual texts in the window's font.
    const QFontMetrics metrics(StatusPanels[1]->font());
    // Both frame edges plus 10 pixels of padding around the text.
    const int room = 2 * StatusPanels[1]->frameWidth() + 10;
    StatusPanels[1]->setFixedWidth(
        qMax(widths[1], metrics.horizontalAdvance(WalkProgressText(99999, 999999)) + room));
    StatusPanels[2]->setFixedWidth(
        qMax(widths[2], metrics.horizontalAdvance(SizeText(99999990000)) + room));
    ProgressBar = new QProgressBar(StatusBar1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // 220 pixels wide; walkStarted shows it and walkEnded hides it again.
    ProgressBar->setFixedWidth(220);
    ProgressBar->setTextVisible(true);
    ProgressBar->hide();
    StatusBar1->addWidget(ProgressBar);

    JvCreateProcess1 = new ProcessRunner(this);
    JvCreateProcess1->setObjectName(QStringLiteral("JvCreateProcess1"));
    // The runner's output and its end reach the form's own handlers.
    connect(JvCreateProcess1, &ProcessRunner::read, this, &TForm1::JvCreateProcess1Read);
    connect(JvCreateProcess1, &ProcessRunner::terminated, this, &TForm1::JvCreateProcess1Terminate);
    // The archive job is given JvCreateProcess1, the same runner whose signals are connected to
    // the form just above.
    ArchiveJob1 = new ArchiveJob(JvCreateProcess1, this);
    connect(ArchiveJob1, &ArchiveJob::consoleLine, this, [this](const QString &line) {
        // Lines that arrive while the form is being destroyed are dropped rather than written to
        // Memo1.
        if (m_life != Life::Destroyed)
            Memo1->appendLine(line);
    });

    // The label is refreshed whenever the mask, the source or the target changes.
    connect(Edit_Masque, &QLineEdit::textChanged, this, &TForm1::Affiche_LabelExecute);
    connect(RadioGroup_DATEButtons, &QButtonGroup::idClicked, this, &TForm1::RadioGroup_DATEClick);
    // A click on a day calls Calendar1Click; criterionNow reads the selected day again while a
    // walk runs.
    connect(Calendar1, &QCalendarWidget::clicked, this, &TForm1::Calendar1Click);
    connect(DirSOURCE, &FolderField::textChanged, this, &TForm1::Affiche_LabelExecute);
    connect(DirCIBLE, &FolderField::textChanged, this, &TForm1::Affiche_LabelExecute);
    // Leaving a field adds its folder to the history. A field does not count as left when the
    // window loses the focus because a transfer disables it or because it closes.
    connect(DirSOURCE, &FolderField::focusLeft, this, [this] {
        if (!ending() && isEnabled())
            AddToJvCombo(JvComboSources, DirSOURCE->text(), true, true);
    });
    connect(DirCIBLE, &FolderField::focusLeft, this, [this] {
        if (!ending() && isEnabled())
            AddToJvCombo(JvComboCibles, DirCIBLE->text(), true, true);
    });
    // Choosing a history entry puts it in the combo's edit text and in the field; the field's
    // textChanged then refreshes the label.
    connect(JvComboSources, &QComboBox::activated, this, [this](int index) {
        SetHistoryEditText(JvComboSources, JvComboSources->itemText(index));
        DirSOURCE->setText(JvComboSources->itemText(index));
    });
    connect(JvComboCibles, &QComboBox::activated, this, [this](int index) {
        SetHistoryEditText(JvComboCibles, JvComboCibles->itemText(index));
        DirCIBLE->setText(JvComboCibles->itemText(index));
    });
}

void TForm1::buildTray()
{
    // The tray menu holds an enlarge entry, the delay command mirrored through newItem, and a quit
    // entry with the same hints as the File menu's quit.
    PopupMenu_TRAY = new QMenu(this);
    PopupMenu_TRAY->setObjectName(QStringLiteral("PopupMenu_TRAY"));
    auto *enlarge = new QAction(ImageListIcon(Icon::FolderArrow), Texts::EnlargeCaption, this);
    enlarge->setObjectName(QStringLiteral("Agrandir1"));
    connect(enlarge, &QAction::triggered, this, &TForm1::Agrandir1Click);
    PopupMenu_TRAY->addAction(enlarge);
    newItem(PopupMenu_TRAY, "Dlai3", opt_Delai);
    PopupMenu_TRAY->addSeparator();
    auto *quit2 = new QAction(ImageListIcon(Icon::Exit), Texts::QuitCaption, this);
    quit2->setObjectName(QStringLiteral("Quitter2"));
    quit2->setStatusTip(LongHint(Texts::QuitHint));
    quit2->setToolTip(ShortHint(Texts::QuitHint));
    connect(quit2, &QAction::triggered, this, &TForm1::Quitter2Click);
    PopupMenu_TRAY->addAction(quit2);

    TrayIcon1 = new QSystemTrayIcon(ProgramIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(Texts::TrayHint);
    TrayIcon1->setContextMenu(PopupMenu_TRAY);
    // Only a plain click is handled here; the tray itself shows the context menu set above.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    TrayIcon1Click();
            });
    // Without a system tray, the icon is created but never shown.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon1->show();
}

void TForm1::chk_AffDossierTrouveClick()
{
    panel_DossierTrouve->setVisible(chk_AffDossierTrouve->isChecked());
}

void TForm1::chk_AFFConsoleClick()
{
    const bool shown = chk_AFFConsole->isChecked();
    Memo1->setVisible(shown);
    // While shown, the console keeps its vertical scroll bar at all times; when hidden, the bar is
    // turned off too.
    Memo1->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TForm1::Effacer1Click()
{
    // Only the display is cleared; m_selectedSize and the other per-run fields keep their values.
    ListBox_PATH->clear();
    ValueListEditorModel->clear();
    Memo1->setConsoleText(QString());
}
