#include "platform/linux/tray/chippixmaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/ownfiles.h"

namespace brisolo::linux_backend {

namespace {

// Rendered from the SVG at build time in the byte order the protocol sends: nothing to
// decode or paint while the agent runs.
QByteArray chipBytes(int size) {
    QFile file(QStringLiteral(":/brisolo/tray/chip-%1.argb").arg(size));
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (bytes.size() != size * size * 4) bytes.fill('\0', size * size * 4);
    return bytes;
}

}  // namespace

std::optional<QString> chipIconThemePath(const QString& executableDir,
                                         const QStringList& dataDirs) {
    const QString icon = QStringLiteral("/hicolor/scalable/status/%1.svg").arg(kChipIconName);
    if (const QString folder = executableDir + QStringLiteral("/icons");
        QFileInfo::exists(folder + icon))
        return folder;
    const QString share =
        QDir::cleanPath(executableDir + QStringLiteral("/" BRISOLO_CHIP_DATA_DIR));
    if (!QFileInfo::exists(share + QStringLiteral("/icons") + icon)) return std::nullopt;
    for (const QString& dir : dataDirs)
        if (QDir::cleanPath(dir) == share) return QString();
    return share + QStringLiteral("/icons");
}

QString agentFolder() {
    const std::string agent = ownProgramPath(kAgentProgram);
    return QString::fromStdString(agent.substr(0, agent.rfind('/')));
}

QStringList xdgDataDirs() {
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    return QStringList{home} + dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

SniPixmaps chipPixmaps() {
    SniPixmaps pixmaps;
    for (const int size : kChipSizes) pixmaps << SniPixmap{size, size, chipBytes(size)};
    return pixmaps;
}

}  // namespace brisolo::linux_backend
