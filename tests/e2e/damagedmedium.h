#pragma once

// A medium of the tests' own (damagedfs.py), a FUSE file system over a backing folder whose reads
// turn over one byte of every file that begins with "ABIME", and whose listings of folders named
// "attente" can be made to wait.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

// The damaged medium mounted over a backing folder while the object lives.
class DamagedMedium
{
public:
    explicit DamagedMedium(const QString &folder)
        : m_backing(folder + QStringLiteral("/disque/")), m_root(folder + QStringLiteral("/cle/"))
    {
    }
    ~DamagedMedium()
    {
        if (m_mounted) {
            for (int attempt = 0; attempt < 50; ++attempt) {
                if (QProcess::execute(QStringLiteral("fusermount"),
                                      {QStringLiteral("-u"), m_root}) == 0)
                    break;
                QThread::msleep(100);
            }
        }
        if (m_driver.state() != QProcess::NotRunning && !m_driver.waitForFinished(10000)) {
            m_driver.kill();
            m_driver.waitForFinished();
        }
    }
    DamagedMedium(const DamagedMedium &) = delete;
    DamagedMedium &operator=(const DamagedMedium &) = delete;

    // Where the medium's files lie, as written, and where they are read through it.
    QString backing() const { return m_backing; }
    QString root() const { return m_root; }
    QString error() const { return m_error; }
    // While the file gate exists, listing a folder named "attente" waits; the medium makes
    // gate + ".atteint" once a listing waits. Set before the mount.
    void setGate(const QString &gate) { m_gate = gate; }

    bool mount()
    {
        if (!QDir().mkpath(m_backing) || !QDir().mkpath(m_root)) {
            m_error = QStringLiteral("no folders for the mount");
            return false;
        }
        m_driver.setProcessChannelMode(QProcess::MergedChannels);
        m_driver.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(TARSEL_SOURCE_DIR "/tests/e2e/damagedfs.py"),
                                   m_backing, m_root} +
                           (m_gate.isEmpty() ? QStringList() : QStringList{m_gate}));
        for (int waited = 0; waited < 100; ++waited) {
            if (mounted()) {
                m_mounted = true;
                return true;
            }
            if (m_driver.waitForFinished(100))
                break;
        }
        m_error = QStringLiteral("damagedfs.py did not mount: ") +
                  QString::fromLocal8Bit(m_driver.readAll()) + m_driver.errorString();
        return false;
    }

private:
    bool mounted() const
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        return mounts.open(QIODevice::ReadOnly) &&
               mounts.readAll().contains(' ' + QFile::encodeName(QDir(m_root).absolutePath()) +
                                         ' ');
    }

    const QString m_backing;
    const QString m_root;
    QString m_error;
    QString m_gate;
    QProcess m_driver;
    bool m_mounted = false;
};
