#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace brisolo::testing {

// A directory removed with the test; files are written relative to it.
class TempDir {
public:
    TempDir() = default;
    // Under `base` instead of the system's temporary folder.
    explicit TempDir(const QString& base) : m_dir(base + QStringLiteral("/brisolo-XXXXXX")) {}

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Writes `content` to `name`, creating parent directories; returns the full path.
    QString write(const QString& name, const QByteArray& content) const {
        const QString full = filePath(name);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        if (file.open(QIODevice::WriteOnly)) file.write(content);
        return full;
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace brisolo::testing
