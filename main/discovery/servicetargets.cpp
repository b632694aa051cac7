#include "discovery/servicetargets.h"

#include <algorithm>

#include "discovery/apptargets.h"
#include "discovery/origin.h"
#include "memory/memory.h"
#include "platform/platform.h"

namespace brisolo {

namespace {

// The rows whose chain meets one of `appIds`, plus the applications themselves.
QSet<int32_t> treeOf(const ProcessTable& rows, const QSet<int32_t>& appIds) {
    QSet<int32_t> tree = appIds;
    if (appIds.isEmpty()) return tree;
    const QHash<int32_t, int32_t> parents = parentMap(rows);
    for (const ProcRow& row : rows) {
        if (nearestApp(row.pid, parents, appIds)) tree.insert(row.pid);
    }
    return tree;
}

QSet<int32_t> pidsOf(const QList<RunningApp>& apps) {
    QSet<int32_t> ids;
    for (const RunningApp& app : apps) ids.insert(app.pid);
    return ids;
}

// Whether `path` lies inside one of the bundles: a macOS ".app", or the folder a Linux
// application was installed into.
bool insideAny(const QString& path, const QSet<QString>& bundles) {
    for (const QString& bundle : bundles) {
        if (bundle.isEmpty() || bundle == QLatin1String("/")) continue;
        const QString folder = bundle.endsWith(QLatin1Char('/')) ? bundle : bundle + u'/';
        if (path.startsWith(folder)) return true;
    }
    return false;
}

}  // namespace

const QSet<QString>& interpreterNames() {
    static const QSet<QString> names{
        QStringLiteral("node"), QStringLiteral("python"), QStringLiteral("python3"),
        QStringLiteral("ruby"), QStringLiteral("perl"),   QStringLiteral("java"),
        QStringLiteral("bash"), QStringLiteral("sh"),     QStringLiteral("zsh"),
        QStringLiteral("deno"), QStringLiteral("bun"),    QStringLiteral("electron"),
    };
    return names;
}

QSet<int32_t> appTreePids(const ProcessTable& rows, const Platform& platform) {
    return treeOf(rows, pidsOf(platform.apps.runningApps()));
}

std::optional<QString> bundlePath(const QString& path) {
    const qsizetype at = path.indexOf(QLatin1String(".app/"));
    if (at < 0) return std::nullopt;
    return path.left(at) + QLatin1String(".app");
}

QString displayName(const QString& path) {
    const qsizetype at = path.indexOf(QLatin1String(".app/Contents/"));
    QString base = at < 0 ? path : path.left(at);
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
}

QList<ServiceTarget> scanServices(const ProcessTable& rows, const Platform& platform) {
    // One reading of the application list serves both the tree and the bundles, so both
    // describe the same moment.
    const QList<RunningApp> apps = platform.apps.runningApps();
    const QSet<int32_t> tree = treeOf(rows, pidsOf(apps));
    const QHash<int32_t, QString> jobs = platform.services.jobs();
    QHash<QString, QString> labelOfProgram;
    const QHash<QString, QString> programs = platform.services.programs();
    for (auto it = programs.cbegin(); it != programs.cend(); ++it) {
        // Any label would do; the smallest keeps the choice the same from scan to scan.
        const auto known = labelOfProgram.constFind(it.value());
        if (known == labelOfProgram.cend() || it.key() < *known)
            labelOfProgram.insert(it.value(), it.key());
    }
    const int32_t ownPid = platform.processes.ownPid();
    const uint32_t ownUid = platform.processes.ownUid();
    QSet<QString> bundles;
    for (const RunningApp& app : apps) {
        if (app.bundlePath) bundles.insert(*app.bundlePath);
    }

    QList<ServiceTarget> services;
    for (const ProcRow& row : rows) {
        // Cheapest tests first; the origin verdict may read the disk, the uid test comes last.
        if (row.pid < 101 || row.pid == ownPid) continue;
        if (tree.contains(row.pid)) continue;
        if (row.rss == 0) continue;
        const std::optional<QString> path = Memory::executablePath(platform.processes, row.pid);
        if (!path) continue;
        if (insideAny(*path, bundles)) continue;
        if (isSystemPath(platform.origin, *path)) continue;
        if (row.uid != ownUid && row.uid != 0) continue;

        ServiceTarget service;
        service.id = row.pid;
        if (const auto job = jobs.constFind(row.pid); job != jobs.cend()) {
            service.kind = ServiceKind::userAgent(*job);
        } else if (const auto label = labelOfProgram.constFind(*path);
                   label != labelOfProgram.cend()) {
            service.kind = ServiceKind::systemDaemon(*label);
        }
        const QString executable = displayName(*path);
        if (service.kind.kind == ServiceKind::Case::loose) {
            service.name = executable;
            service.detail = *path;
        } else if (interpreterNames().contains(executable)) {
            service.name = service.kind.label;
            service.detail = *path;
        } else {
            service.name = executable;
            service.detail = service.kind.label;
        }
        service.isRoot = row.uid == 0;
        service.bytes = row.rss;
        service.selected = true;
        services.append(std::move(service));
    }
    std::stable_sort(
        services.begin(), services.end(),
        [](const ServiceTarget& a, const ServiceTarget& b) { return a.bytes > b.bytes; });
    return services;
}

}  // namespace brisolo
