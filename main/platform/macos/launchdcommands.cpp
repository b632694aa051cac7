#include "platform/macos/launchdcommands.h"

#include <QStringList>

#include "platform/safelabel.h"

namespace brisolo::macos_backend {

// Only the texts are built here; the runner that hands the source to "/usr/bin/osascript"
// "-e" needs macOS itself and comes with the rest of this backend.

QString LaunchdAdminCommands::stopSystemJob(const QString& label) const {
    // Where the batch leaves for root: nothing but a checked label reaches the line.
    if (!isSafeLabel(label)) return QStringLiteral("true");
    return QStringLiteral("/bin/launchctl bootout system/") + label + QStringLiteral(" || true");
}

// Before this backend is used, the kill must check the start time inside the script, as
// the Linux commands do; until then this is the plain form.
QString LaunchdAdminCommands::terminateProcess(const ProcessIdentity& process) const {
    // kill reads 0 as the script's process group and -1 as every process.
    if (process.pid <= 0) return QStringLiteral("true");
    return QStringLiteral("/bin/kill -TERM ") + QString::number(process.pid) +
           QStringLiteral(" || true");
}

QString LaunchdAdminCommands::flushCache() const {
    return QStringLiteral("/usr/sbin/purge");
}

QString launchdScript(const QList<AdminStop>& stops) {
    const LaunchdAdminCommands commands;
    QStringList lines;
    for (const AdminStop& stop : stops) {
        lines << (stop.systemJob.isEmpty() ? commands.terminateProcess(stop.process)
                                           : commands.stopSystemJob(stop.systemJob));
    }
    lines << commands.flushCache();
    return lines.join(QStringLiteral(" ; "));
}

std::optional<QString> osascriptSource(const QString& script) {
    // The script goes between quotation marks unescaped: anything that could end them or
    // start an escape must never get there.
    if (script.contains(QLatin1Char('"')) || script.contains(QLatin1Char('\\')))
        return std::nullopt;
    return QStringLiteral("do shell script ") + QLatin1Char('"') + script + QLatin1Char('"') +
           QStringLiteral(" with administrator privileges");
}

}  // namespace brisolo::macos_backend
