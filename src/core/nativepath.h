#pragma once

#include "core/platform/platform.h"

#include <QString>

// The one conversion between a path in the system's spelling and the text the program keeps.
//
// POSIX names are bytes. Valid UTF-8 decodes as usual; every byte that is not part of a valid
// UTF-8 sequence becomes the lone surrogate U+DC80 to U+DCFF that carries it, and goes back to
// that byte, so a path read from the system is written back byte for byte. Windows paths are
// UTF-16 and are kept as they are, unpaired surrogates included.
//
// A path text is never shown as it is: DisplayPath makes the text for the eye, and a display
// text is never turned back into a path.
QString PathFromNative(platform::NativeStringView path);
platform::NativeString PathToNative(const QString &path);

// The path as shown: each unit that stands for a byte outside UTF-8 (or an unpaired surrogate)
// reads as U+FFFD. A path without such units comes back unchanged, sharing its data.
QString DisplayPath(const QString &path);
