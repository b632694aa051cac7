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
    // The stat line is read whole into the shell: the name may hold newlines, blanks,
    // parentheses and bytes that are no characters, and only the shell's own pattern
    // matching (bytes) cuts it off through its last ")". Split on blanks, the first field
    // left is field 3 (the state), so the start time, field 22, is the 20th. The subshell
    // keeps "set" to itself. Uid: real, effective, saved, fs uid; the kernel escapes
    // newlines in the status file's name, so only the real line starts with "Uid:".
    return QStringLiteral("(s=$(/bin/cat /proc/") + pid +
           QStringLiteral("/stat 2>/dev/null) && set -f && set -- ${s##*[)]} && [ \"${20}\" = ") +
           QString::number(process.startTime) +
           QStringLiteral(" ] && [ \"$(/usr/bin/awk '/^Uid:/{print $3}' /proc/") + pid +
           QStringLiteral("/status 2>/dev/null)\" = ") + QString::number(process.uid) +
           QStringLiteral(" ]) && /bin/kill -TERM ") + pid + QStringLiteral(" || true");
}

QString LinuxAdminCommands::flushCache() const {
    return QStringLiteral("/bin/sync && echo 1 > /proc/sys/vm/drop_caches");
}

}  // namespace brisolo::linux_backend
