#pragma once

// Every text of the exclusions window TForm_exclu.

#include "run/runtexts.h"

#include <QString>

namespace ExclusionsWindowTexts
{

using RunTexts::ReadErrorText;

inline const QString WindowCaption = QStringLiteral("Exclusions");
inline const QString ExamplesMenuCaption = QStringLiteral("Exemples");
inline const QString DelphiItemCaption = QStringLiteral("Delphi");
inline const QString WriteErrorText =
    QStringLiteral("Impossible d'enregistrer la liste des exclusions \"%1\" : %2");

// What screen readers say for the list.
inline const QString ListName = QStringLiteral("Motifs exclus");

} // namespace ExclusionsWindowTexts
