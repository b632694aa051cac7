#include "platform/linux/linuxadmincommands.h"

namespace brisolo::linux_backend {

namespace {

const QString kNothing = QStringLiteral("true");

bool isPlainLabel(const QString& label) {
    if (label.isEmpty()) return false;
    for (const QChar c : label) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                        (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

QString LinuxAdminCommands::stopSystemJob(const QString& label) const {
    if (!isPlainLabel(label)) return kNothing;
    // "--" keeps a unit name that starts with "-" from being read as an option.
    return QStringLiteral("/usr/bin/systemctl stop -- ") + label + QStringLiteral(" || true");
}

QString LinuxAdminCommands::terminateProcess(const ProcessIdentity& process) const {
    if (process.pid <= 0) return kNothing;
    const QString pid = QString::number(process.pid);
    // After the last ") " of the stat line the first field is field 3 (the state), so the
    // start time, field 22, is the 20th. Uid: lists real, effective, saved, fs uid.
    return QStringLiteral("[ \"$(/bin/sed 's/.*) //' /proc/") + pid +
           QStringLiteral("/stat 2>/dev/null | /usr/bin/cut -d' ' -f20)\" = ") +
           QString::number(process.startTime) +
           QStringLiteral(" ] && [ \"$(/usr/bin/awk '/^Uid:/{print $3}' /proc/") + pid +
           QStringLiteral("/status 2>/dev/null)\" = ") + QString::number(process.uid) +
           QStringLiteral(" ] && /bin/kill -TERM ") + pid + QStringLiteral(" || true");
}

QString LinuxAdminCommands::flushCache() const {
    return QStringLiteral("/bin/sync && echo 1 > /proc/sys/vm/drop_caches");
}

}  // namespace brisolo::linux_backend
