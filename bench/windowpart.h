#pragma once

// The benchmarks drive the main window as its tests do: through its parts' object names.

#include "gui/mainwindow.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

// The window's part of that type and object name; a missing one ends the benchmark.
template <class T> T *WindowPart(const TForm1 &form, const char *name)
{
    T *found = form.findChild<T *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "the window has no %s\n", name);
        std::exit(2);
    }
    return found;
}
