#include "platform/macos/launchdcommands.h"

namespace brisolo::macos_backend {

// The runner that hands this source to "/usr/bin/osascript" "-e" belongs to the macOS
// backend, which does not exist yet; only the texts are built here.

QString LaunchdAdminCommands::stopSystemJob(const QString& label) const {
    return QStringLiteral("/bin/launchctl bootout system/") + label + QStringLiteral(" || true");
}

// The macOS backend must check the start time inside the script before this kill, as the
// Linux commands do; until then this is the plain form.
QString LaunchdAdminCommands::terminateProcess(const ProcessIdentity& process) const {
    return QStringLiteral("/bin/kill -TERM ") + QString::number(process.pid) +
           QStringLiteral(" || true");
}

QString LaunchdAdminCommands::flushCache() const {
    return QStringLiteral("/usr/sbin/purge");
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
