#include "core/error.h"

#include "core/coretexts.h"
#include "core/platform/platform.h"

namespace
{

// A name FAT and exFAT refuse, which their FUSE drivers refuse as "not permitted", "invalid" or
// even "no such file" (exfat-fuse): one of " * : < > ? \ |" or a control character in it, or a dot
// or a space at its end.
bool FatRefusesName(QStringView name)
{
    static const QString refused = QStringLiteral("\"*:<>?\\|");
#ifdef Q_OS_WIN
    const auto delimiter = [](QChar c) { return c == u'\\' || c == u'/'; };
#else
    const auto delimiter = [](QChar c) { return c == u'/'; };
#endif
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (delimiter(c)) {
            if (i > 0 && (name[i - 1] == u'.' || name[i - 1] == u' '))
                return true;
            continue;
        }
        if (c.unicode() < 0x20 || refused.contains(c))
            return true;
    }
    return !name.isEmpty() && (name.back() == u'.' || name.back() == u' ');
}

// The French words for the error, empty when it has none.
QString WordsFor(platform::ErrorKind kind, ErrorSite site, const QString &name)
{
    using platform::ErrorKind;
    if (site == ErrorSite::TargetName &&
        (kind == ErrorKind::BadName || kind == ErrorKind::Invalid ||
         ((kind == ErrorKind::Missing || kind == ErrorKind::Denied) && FatRefusesName(name))))
        return CoreTexts::ReasonNameRefused;
    const bool inTarget = site != ErrorSite::Any;
    switch (kind) {
    case ErrorKind::Missing:
        return CoreTexts::ReasonMissing;
    case ErrorKind::NotAFolder:
        return CoreTexts::ReasonNotAFolder;
    case ErrorKind::Denied:
        return CoreTexts::ReasonDenied;
    case ErrorKind::Full:
        return CoreTexts::ReasonFull;
    case ErrorKind::TooLarge:
        return inTarget ? CoreTexts::ReasonTooLargeForTarget : CoreTexts::ReasonTooLarge;
    case ErrorKind::ReadOnly:
        return CoreTexts::ReasonReadOnly;
    case ErrorKind::Link:
        return inTarget ? CoreTexts::LinkInTarget : QString();
    case ErrorKind::BadName:
    case ErrorKind::Invalid:
    case ErrorKind::Other:
        break;
    }
    return {};
}

} // namespace

QString ErrorReason(int error, ErrorSite site, const QString &name)
{
    const QString words = WordsFor(platform::KindOfError(error), site, name);
    const QString system = SystemErrorText(error);
    return words.isEmpty() ? system : CoreTexts::ReasonWithSystemText.arg(words, system);
}

QString FileErrorReason(const QString &qtText)
{
    const int error = platform::LastError();
    return error != 0 && qtText == qt_error_string(error) ? ErrorReason(error) : qtText;
}
