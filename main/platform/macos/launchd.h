#pragma once

#include <QHash>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "platform/servicemanager.h"

namespace brisolo {
class ToolRunner;
}

namespace brisolo::macos_backend {

// Pid → label from the output of "launchctl list": header dropped, tab-separated fields,
// jobs without a process (a pid that is not plain digits above 0) and the platform's own
// labels skipped, later lines winning.
QHash<int32_t, QString> parseLaunchctlList(QStringView output);

// The user's launchd jobs, read with "/bin/launchctl" "list".
QHash<int32_t, QString> launchdJobs(const ToolRunner& tools);

// The program of one job definition (XML or binary property list) with its label; absent
// when the data is no dictionary, the label is not text, empty or the platform's, no
// program can be found (an empty one is none), or the file is malformed: a string holding a NUL,
// more than 256 KiB or more than 32 levels of nesting, none of which a real definition has.
std::optional<std::pair<QString, QString>> parseJobDefinition(const QByteArray& data);

// The directories whose job definitions plistPrograms reads by default, in this order.
QStringList defaultJobDirectories();

// Label → program of the ".plist" files in `directories`; later files win.
QHash<QString, QString> plistPrograms(const QStringList& directories = defaultJobDirectories());

// launchd as the service manager of macOS.
class LaunchdServiceManager final : public ServiceManager {
public:
    explicit LaunchdServiceManager(const ToolRunner& tools,
                                   QStringList directories = defaultJobDirectories());

    QHash<int32_t, QString> jobs() const override;
    QHash<QString, QString> programs() const override;

    // "/bin/launchctl" "bootout" "gui/UID/label".
    void stopUserJob(uint32_t uid, const QString& label) const override;

private:
    const ToolRunner& m_tools;
    QStringList m_directories;
};

}  // namespace brisolo::macos_backend
