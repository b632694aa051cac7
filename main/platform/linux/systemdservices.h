#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

#include "platform/servicemanager.h"

namespace brisolo {
class ToolRunner;
}

namespace brisolo::linux_backend {

using UnitProperties = QHash<QString, QString>;

// The blocks of `systemctl show` output (Key=Value lines, blank lines between units), each
// keyed by property name so the order of the lines does not matter.
QList<UnitProperties> parseShowBlocks(QStringView output);

// MainPID → Id of running services; units without a main process and the desktop's
// application services ("app-…") are left out, the latter belong to the applications.
QHash<int32_t, QString> parseUserJobs(QStringView output);

// The program of an ExecStart value such as "{ path=/x ; argv[]=/x -a ; … }"; absent
// unless it names an absolute path.
std::optional<QString> execStartPath(QStringView value);

// The command of an ExecStart value: its path and its argv[] split into words the way
// systemd quotes them ("a b" and \" inside); absent unless the path is absolute.
struct ExecCommand {
    QString path;
    QStringList arguments;
};
std::optional<ExecCommand> execStartCommand(QStringView value);

// The properties `systemctl show` is asked for to describe running services.
QString unitFactsProperties();

// The running services of `systemctl show` output with a main process; the desktop's
// application units of the user's manager ("app-…") are left out, they are applications.
QList<UnitFacts> parseUnitFacts(QStringView output, bool user);

// Id → state of the blocks of `systemctl show -p Id,ActiveState,Result` output.
QHash<QString, UnitState> parseUnitStates(QStringView output);

// Id → program of the units that have a unit file and an ExecStart.
QHash<QString, QString> parseUnitPrograms(QStringView output);

// The systemctl binary of this system: "/usr/bin/systemctl", else "/bin/systemctl".
QString defaultSystemctl();

// The directory that exists exactly while systemd runs as the init process (the test of
// sd_booted): "/run/systemd/system".
QString systemdBootedMark();

// systemd as the service manager: the user's manager for jobs, the system's units for
// programs. Without a running manager both maps are empty.
class SystemdServiceManager final : public ServiceManager {
public:
    // The real tools of this system.
    SystemdServiceManager();

    // With `bootedMark` given, systemctl is asked only while that directory exists: where
    // systemd is not the init process there is no manager to ask, and two tool starts per
    // scan are saved. Empty: always asked.
    explicit SystemdServiceManager(const ToolRunner& tools, QString systemctl = defaultSystemctl(),
                                   QString bootedMark = {});

    QHash<int32_t, QString> jobs() const override;
    QHash<QString, QString> programs() const override;

    // `systemctl show` of the system's running services, then the user's.
    QList<UnitFacts> runningUnits() const override;

    // `systemctl --user stop --no-block -- UNIT`; only our own user's manager can be
    // addressed, so a request for another uid is ignored.
    void stopUserJob(uint32_t uid, const QString& label) const override;

    // `systemctl [--user] show -p Id,ActiveState,Result -- UNIT…`.
    QHash<QString, UnitState> unitStates(const QStringList& labels, bool user) const override;

private:
    bool managerMayRun() const;

    const ToolRunner& m_tools;
    QString m_systemctl;
    QString m_bootedMark;
};

}  // namespace brisolo::linux_backend
