#pragma once

#include <QString>
#include <QStringList>

// The exclusion patterns, prepared once for the many paths of a copy.
class Exclusions
{
public:
    explicit Exclusions(const QStringList &patterns);
    // Whether a full source path matches one of the patterns. Letters A to Z are compared
    // without case; a pattern beginning with "*" stands for its last extension; every pattern
    // is a plain piece of text searched in the whole path, folder part included. Empty
    // patterns are ignored.
    bool excludes(const QString &path) const;

private:
    QStringList m_searched; // the lowered texts searched in a lowered path, none empty
};
