// A test program for Windows ends as the program itself ends there (platform::EndProcess):
// without unloading mingw-w64's C++ and threads libraries, whose unloading may wait for ever
// once copies failed in worker threads. The test's own main() is compiled under another name.

#include "core/platform/platform.h"

int TarselTestMain(int argc, char *argv[]);

int main(int argc, char *argv[])
{
    return platform::EndProcess(TarselTestMain(argc, argv));
}
