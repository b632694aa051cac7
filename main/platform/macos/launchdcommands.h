#pragma once

#include <QString>
#include <optional>

#include "platform/privilegedrunner.h"

namespace brisolo::macos_backend {

// The administrator script's commands in launchd's dialect.
class LaunchdAdminCommands : public AdminCommands {
public:
    QString stopSystemJob(const QString& label) const override;
    QString terminateProcess(const ProcessIdentity& process) const override;
    QString flushCache() const override;
};

// The osascript source that runs `script` with administrator privileges; absent when the
// script holds a double quotation mark or a backslash, which would change its meaning.
std::optional<QString> osascriptSource(const QString& script);

}  // namespace brisolo::macos_backend
