#include "platform/linux/systemdservices.h"

#include <unistd.h>

#include <QFileInfo>
#include <limits>

#include "platform/linux/posixtoolrunner.h"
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

namespace {

// The words of systemd's quoted argv: whitespace apart, "…" and '…' grouping, a backslash
// taking the next character; ends at a bare ";" (the next field) or the closing "}".
QStringList splitArgv(QStringView text, bool* complete) {
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    *complete = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else if (c == u'\\' && quote == u'"' && i + 1 < text.size()) {
                word += text[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inWord) words << std::exchange(word, {});
            inWord = false;
            continue;
        }
        if (!inWord && (c == u';' || c == u'}') && (i + 1 == text.size() || text[i + 1] == u' ')) {
            *complete = true;
            return words;
        }
        inWord = true;
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'\\' && i + 1 < text.size()) {
            word += text[++i];
        } else {
            word += c;
        }
    }
    // Cut off inside the value: what is there is not the whole command.
    return {};
}

std::optional<uint64_t> memoryValue(const QString& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    // systemd prints UINT64_MAX ("infinity") or "[not set]" when nothing is accounted.
    if (!ok || value == std::numeric_limits<uint64_t>::max()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ExecCommand> execStartCommand(QStringView value) {
    const std::optional<QString> path = execStartPath(value);
    if (!path) return std::nullopt;
    ExecCommand command{*path, {}};
    const qsizetype at = value.indexOf(QLatin1String(" ; argv[]="));
    if (at >= 0) {
        bool complete = false;
        command.arguments = splitArgv(value.mid(at + 10), &complete);
        if (!complete) command.arguments.clear();
    }
    return command;
}

QString unitFactsProperties() {
    return QStringLiteral("Id,MainPID,ExecStart,ControlGroup,MemoryCurrent,FragmentPath");
}

QList<UnitFacts> parseUnitFacts(QStringView output, bool user) {
    QList<UnitFacts> units;
    for (const UnitProperties& block : parseShowBlocks(output)) {
        UnitFacts unit;
        unit.id = block.value(QStringLiteral("Id"));
        if (unit.id.isEmpty() || (user && unit.id.startsWith(QLatin1String("app-")))) continue;
        bool ok = false;
        unit.mainPid = block.value(QStringLiteral("MainPID")).toInt(&ok, 10);
        if (!ok || unit.mainPid <= 0) continue;
        if (const std::optional<ExecCommand> command =
                execStartCommand(block.value(QStringLiteral("ExecStart")))) {
            unit.program = command->path;
            unit.arguments = command->arguments;
        }
        unit.controlGroup = block.value(QStringLiteral("ControlGroup"));
        unit.memoryCurrent = memoryValue(block.value(QStringLiteral("MemoryCurrent")));
        unit.fragmentPath = block.value(QStringLiteral("FragmentPath"));
        unit.user = user;
        units.append(std::move(unit));
    }
    return units;
}

QHash<QString, UnitState> parseUnitStates(QStringView output) {
    QHash<QString, UnitState> states;
    for (const UnitProperties& block : parseShowBlocks(output)) {
        const QString id = block.value(QStringLiteral("Id"));
        const QString active = block.value(QStringLiteral("ActiveState"));
        if (id.isEmpty() || active.isEmpty()) continue;
        states.insert(id, {active, block.value(QStringLiteral("Result"))});
    }
    return states;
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

SystemdServiceManager::SystemdServiceManager()
    : SystemdServiceManager(PosixToolRunner::shared(), defaultSystemctl(), systemdBootedMark()) {}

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

QList<UnitFacts> SystemdServiceManager::runningUnits() const {
    if (!managerMayRun()) return {};
    QList<UnitFacts> units;
    for (const bool user : {false, true}) {
        QStringList arguments{QStringLiteral("show"),
                              QStringLiteral("--type=service"),
                              QStringLiteral("--state=running"),
                              QStringLiteral("-p"),
                              unitFactsProperties(),
                              QStringLiteral("*")};
        if (user) arguments.prepend(QStringLiteral("--user"));
        units << parseUnitFacts(runTool(m_tools, m_systemctl, arguments), user);
    }
    return units;
}

void SystemdServiceManager::stopUserJob(uint32_t uid, const QString& label) const {
    if (uid != static_cast<uint32_t>(::getuid())) return;
    // --no-block: the stop is queued and waited for by the caller's own clock, never for the
    // unit's stop timeout.
    m_tools.run(m_systemctl, {QStringLiteral("--user"), QStringLiteral("stop"),
                              QStringLiteral("--no-block"), QStringLiteral("--"), label});
}

QHash<QString, UnitState> SystemdServiceManager::unitStates(const QStringList& labels,
                                                            bool user) const {
    if (labels.isEmpty() || !managerMayRun()) return {};
    QStringList arguments{QStringLiteral("show"), QStringLiteral("-p"),
                          QStringLiteral("Id,ActiveState,Result"), QStringLiteral("--")};
    if (user) arguments.prepend(QStringLiteral("--user"));
    QHash<QString, UnitState> states =
        parseUnitStates(runTool(m_tools, m_systemctl, arguments + labels));
    // Only what was asked for: a garbled answer names no other unit.
    states.removeIf([&](const auto& it) { return !labels.contains(it.key()); });
    return states;
}

}  // namespace brisolo::linux_backend
