#pragma once

#include <QString>
#include <stdexcept>
#include <system_error>

// The error every routine of the program raises. Guarded handlers catch it at
// their outer edge and show their fixed tag followed by message().
class TarselError : public std::runtime_error
{
public:
    explicit TarselError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The message of any caught exception, for the "tag + message" error boxes.
inline QString errorMessage(const std::exception &e)
{
    if (const auto *t = dynamic_cast<const TarselError *>(&e))
        return t->message();
    return QString::fromLocal8Bit(e.what());
}

// The system's text for one of its error codes (errno on POSIX, GetLastError on Windows), in
// the language of the process's locale: English under a scheduler.
inline QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::system_category().message(error));
}

// Where a system error came from, which decides what some codes mean.
enum class ErrorSite {
    Any,        // a source, a listing, the program's own files
    Target,     // writing in the backup's target: a file's content, its time, a folder entered
    TargetName, // giving a name in the target: a file taking its name, a folder made
};

// Why something failed, for the user: for the errors a user meets, a short French reason
// whatever the locale, then the system's own text in parentheses ("disque plein (No space left
// on device)"); other errors in the system's words alone. In the target a link is one not
// followed and a file too large is so for the target's file system. Where a name is given, the
// target's file system refused the name when the system says the name or the argument is invalid
// or too long, or when it says "not permitted" or "no such file" of a name that FAT and exFAT
// refuse (name: the path below the target, or the name alone).
QString ErrorReason(int error, ErrorSite site = ErrorSite::Any, const QString &name = {});

// The same for a failed Qt file operation, from its errorString() read at once after the failure:
// the system's code is taken only when that text is the one Qt gives for it, else the text stays.
QString FileErrorReason(const QString &qtText);
