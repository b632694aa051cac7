#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/privilegedrunner.h"

namespace brisolo::macos_backend {

// The administrator script's commands in launchd's dialect: fixed text and decimal digits,
// apart from a label that has passed isSafeLabel.
class LaunchdAdminCommands {
public:
    // Boots the system job out; a label that fails isSafeLabel gives a command that does
    // nothing. Always succeeds as a command.
    QString stopSystemJob(const QString& label) const;
    // SIGTERM to the process; a pid below 1 gives a command that does nothing.
    QString terminateProcess(const ProcessIdentity& process) const;
    // Flushes the file cache; its status becomes the script's.
    QString flushCache() const;
};

// The batch as macOS runs it, its one encoding there: one line, each stop in order and the
// flush last, joined with " ; ".
QString launchdScript(const QList<AdminStop>& stops);

// The osascript source that runs `script` with administrator privileges; absent when the
// script holds a double quotation mark or a backslash, which would change its meaning.
std::optional<QString> osascriptSource(const QString& script);

}  // namespace brisolo::macos_backend
