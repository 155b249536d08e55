#include "core/deletepath.h"

#include "core/nativepath.h"

#include <filesystem>
#include <system_error>

// The names below the path are removed as the system lists them, so that a name outside UTF-8
// goes too. A link is removed itself; what it leads to stays.
bool DeletePathSilently(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString target = path;
    while (target.size() > 1 && (target.endsWith(u'/') || target.endsWith(u'\\')))
        target.chop(1);
    const std::filesystem::path native(PathToNative(target));
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(native, error)))
        return false;
    std::filesystem::remove_all(native, error);
    return !error;
}
