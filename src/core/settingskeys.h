#pragma once

// Every section, key and default of the settings file, in one table. The option items are kept
// under their own names ("chk_...") in the options section (the whole list: core/windowoptions.h);
// the window's placement under the section of the executable, keyed by the window's object name.

#include <QString>

namespace SettingsKeys
{

struct Key {
    QString section;
    QString name;
};

inline const QString OptionsSection = QStringLiteral("OPTIONS");
inline const QString FoldersSection = QStringLiteral("DOSSIER");
inline const QString GridSection = QStringLiteral("GRILLE");
inline const QString PositionSection = QStringLiteral("POSITION");

// The source and target folders; empty by default.
inline const Key Source{FoldersSection, QStringLiteral("SOURCE")};
inline const Key Target{FoldersSection, QStringLiteral("CIBLE")};
// The date choice's button, written at the save.
inline const Key Compare{OptionsSection, QStringLiteral("COMPARE")};
inline const Key Delay{OptionsSection, QStringLiteral("DELAI")};
constexpr int DelayDefault = 10;
// The 7-Zip program; empty: the system's default one.
inline const Key SevenZip{OptionsSection, QStringLiteral("SEVENZIP_EXE")};
// The width of the grid's first column.
inline const Key GridWidth{GridSection, QStringLiteral("LARGEUR")};
// "Ouvrir la destination à la fin du traitement", written at once when it changes.
inline const Key OpenFolder{OptionsSection, QStringLiteral("OUVRE_DOSSIER")};
// The day of the last successful run, for "Depuis la dernière sauvegarde réussie".
inline const Key LastSuccess{OptionsSection, QStringLiteral("LastSuccess")};
// Where the question box was last closed; both 0: centred.
inline const Key QuestionTop{PositionSection, QStringLiteral("msgTOP")};
inline const Key QuestionLeft{PositionSection, QStringLiteral("msgLEFT")};
// The two options that make a start unattended, among the option items.
inline const Key AutoRun{OptionsSection, QStringLiteral("chk_AutoRun")};
inline const Key AutoClose{OptionsSection, QStringLiteral("chk_AutoClose")};

// The option items a run reads, with their defaults: the window's items start so.
struct Option {
    Key key;
    bool ticked;
};
inline const Option ZipOption{{OptionsSection, QStringLiteral("chk_ZIP")}, true};
inline const Option PasswordOption{{OptionsSection, QStringLiteral("chk_Zip_PW")}, false};
inline const Option AutoCopyOption{{OptionsSection, QStringLiteral("chk_AutoCopy")}, true};
inline const Option ForceOption{{OptionsSection, QStringLiteral("chk_FORCE")}, true};
inline const Option SinceLastOption{{OptionsSection, QStringLiteral("chk_SinceLast")}, false};
inline const Option VerifyOption{{OptionsSection, QStringLiteral("chk_Verify")}, false};
inline const Option AesOption{{OptionsSection, QStringLiteral("chk_Zip_AES")}, false};
// The option items only the window reads, with their defaults.
inline const Option FoundFoldersOption{{OptionsSection, QStringLiteral("chk_AffDossierTrouve")},
                                       true};
inline const Option ConsoleOption{{OptionsSection, QStringLiteral("chk_AFFConsole")}, true};
inline const Option OpenOption{{OptionsSection, QStringLiteral("chk_OPEN")}, true};

} // namespace SettingsKeys
