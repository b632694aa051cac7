#include "platform/linux/systemdservices.h"

#include <unistd.h>

#include <QFileInfo>

#include "platform/toolrunner.h"

namespace brisolo::linux_backend {

QList<UnitProperties> parseShowBlocks(QStringView output) {
    QList<UnitProperties> blocks;
    UnitProperties current;
    for (QStringView line : output.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) {
            if (!current.isEmpty()) blocks.append(std::exchange(current, {}));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).toString();
        // The first value of a key counts: a unit with several ExecStart lines starts with
        // the first.
        if (!current.contains(key)) current.insert(key, line.mid(eq + 1).toString());
    }
    if (!current.isEmpty()) blocks.append(current);
    return blocks;
}

QHash<int32_t, QString> parseUserJobs(QStringView output) {
    QHash<int32_t, QString> jobs;
    for (const UnitProperties& unit : parseShowBlocks(output)) {
        const QString id = unit.value(QStringLiteral("Id"));
        if (id.isEmpty() || id.startsWith(QLatin1String("app-"))) continue;
        bool ok = false;
        const int32_t pid = unit.value(QStringLiteral("MainPID")).toInt(&ok, 10);
        if (!ok || pid <= 0) continue;
        jobs.insert(pid, id);
    }
    return jobs;
}

std::optional<QString> execStartPath(QStringView value) {
    value = value.trimmed();
    if (!value.startsWith(QLatin1Char('{'))) return std::nullopt;
    value = value.mid(1).trimmed();
    if (!value.startsWith(QLatin1String("path="))) return std::nullopt;
    value = value.mid(5);
    const qsizetype end = value.indexOf(QLatin1String(" ;"));
    const QStringView path = end < 0 ? value : value.left(end);
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    return path.toString();
}

QHash<QString, QString> parseUnitPrograms(QStringView output) {
    QHash<QString, QString> programs;
    for (const UnitProperties& unit : parseShowBlocks(output)) {
        const QString id = unit.value(QStringLiteral("Id"));
        // Units without a file of their own are not installed, only referenced.
        if (id.isEmpty() || unit.value(QStringLiteral("FragmentPath")).isEmpty()) continue;
        if (const std::optional<QString> program =
                execStartPath(unit.value(QStringLiteral("ExecStart")))) {
            programs.insert(id, *program);
        }
    }
    return programs;
}

QString defaultSystemctl() {
    const QString usr = QStringLiteral("/usr/bin/systemctl");
    return QFileInfo::exists(usr) ? usr : QStringLiteral("/bin/systemctl");
}

QString systemdBootedMark() {
    return QStringLiteral("/run/systemd/system");
}

SystemdServiceManager::SystemdServiceManager(const ToolRunner& tools, QString systemctl,
                                             QString bootedMark)
    : m_tools(tools), m_systemctl(std::move(systemctl)), m_bootedMark(std::move(bootedMark)) {}

bool SystemdServiceManager::managerMayRun() const {
    // Looked at on every call: systemd does not come or go while we run, but a test may.
    return m_bootedMark.isEmpty() || QFileInfo(m_bootedMark).isDir();
}

QHash<int32_t, QString> SystemdServiceManager::jobs() const {
    // A user manager is started by the system's one.
    if (!managerMayRun()) return {};
    return parseUserJobs(
        runTool(m_tools, m_systemctl,
                {QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("--type=service"),
                 QStringLiteral("--state=running"), QStringLiteral("-p"),
                 QStringLiteral("Id,MainPID"), QStringLiteral("*")}));
}

QHash<QString, QString> SystemdServiceManager::programs() const {
    if (!managerMayRun()) return {};
    return parseUnitPrograms(runTool(
        m_tools, m_systemctl,
        {QStringLiteral("show"), QStringLiteral("--type=service"), QStringLiteral("--all"),
         QStringLiteral("-p"), QStringLiteral("Id,ExecStart,FragmentPath"), QStringLiteral("*")}));
}

void SystemdServiceManager::stopUserJob(uint32_t uid, const QString& label) const {
    if (uid != static_cast<uint32_t>(::getuid())) return;
    m_tools.run(m_systemctl,
                {QStringLiteral("--user"), QStringLiteral("stop"), QStringLiteral("--"), label});
}

}  // namespace brisolo::linux_backend
