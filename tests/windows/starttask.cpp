// Starts the command line that follows its own name as the Task Scheduler starts a task's
// action: the text unchanged, by CreateProcessW without an application name. Waits for it and
// ends with its exit code; 255 when it could not be started.

#include <windows.h>

#include <string>

int main()
{
    const wchar_t *line = ::GetCommandLineW();
    // Its own name, quoted or not, and the spaces after it.
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    std::wstring command(line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        return 255;
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 255;
    ::GetExitCodeProcess(started.hProcess, &code);
    return int(code);
}
