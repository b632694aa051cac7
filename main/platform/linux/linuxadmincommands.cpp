#include "platform/linux/linuxadmincommands.h"

#include "platform/safelabel.h"

namespace brisolo::linux_backend {

namespace {

const QString kNothing = QStringLiteral("true");

}  // namespace

QString LinuxAdminCommands::stopSystemJob(const QString& label) const {
    if (!isSafeLabel(label)) return kNothing;
    // The label cannot start with "-"; "--" still ends the options, should that ever change.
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
