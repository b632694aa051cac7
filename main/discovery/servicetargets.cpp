#include "discovery/servicetargets.h"

#include <algorithm>

#include "discovery/apptargets.h"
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

namespace {

// One reading of each list the filters and the naming need, so that all of them describe
// the same moment.
struct ScanState {
    QSet<int32_t> appTree;
    QSet<QString> appBundles;
    QHash<int32_t, QString> userJobs;
    QHash<QString, QString> labelOfProgram;
    int32_t ownPid = 0;
    uint32_t ownUid = 0;
};

// Program path -> job label; where several jobs run one program, the smallest label, which
// keeps the choice the same from scan to scan.
QHash<QString, QString> labelsByProgram(const QHash<QString, QString>& programs) {
    QHash<QString, QString> labels;
    for (auto it = programs.cbegin(); it != programs.cend(); ++it) {
        const auto known = labels.constFind(it.value());
        if (known == labels.cend() || it.key() < *known) labels.insert(it.value(), it.key());
    }
    return labels;
}

ScanState readScanState(const ProcessTable& rows, const QList<RunningApp>& apps,
                        const Platform& platform) {
    ScanState state;
    // One reading of the application list serves both the tree and the bundles.
    state.appTree = treeOf(rows, pidsOf(apps));
    for (const RunningApp& app : apps)
        if (app.bundlePath) state.appBundles.insert(*app.bundlePath);
    state.userJobs = platform.services.jobs();
    state.labelOfProgram = labelsByProgram(platform.services.programs());
    state.ownPid = platform.processes.ownPid();
    state.ownUid = platform.processes.ownUid();
    return state;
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

// The first hundred pids belong to the init process, the kernel's threads and what the
// system starts at boot: never a vendor's background service, and ending one of them could
// take the whole system down.
constexpr int32_t kFirstOfferablePid = 101;

// The executable of a row that may be offered, or absent when a filter holds it back.
// Cheapest tests first; the origin verdict may read the disk, the uid test comes last.
std::optional<QString> offerablePath(const ProcRow& row, const ScanState& state,
                                     const Platform& platform) {
    if (row.pid < kFirstOfferablePid || row.pid == state.ownPid) return std::nullopt;
    if (state.appTree.contains(row.pid)) return std::nullopt;  // an application's own helpers
    if (row.rss == 0) return std::nullopt;
    std::optional<QString> path = Memory::executablePath(platform.processes, row.pid);
    if (!path) return std::nullopt;
    if (insideAny(*path, state.appBundles)) return std::nullopt;
    if (isSystemPath(platform.origin, *path)) return std::nullopt;
    if (row.uid != state.ownUid && row.uid != 0) return std::nullopt;
    return path;
}

// A user job by its pid, else a system job by its program, else loose.
ServiceKind kindOf(int32_t pid, const QString& path, const ScanState& state) {
    if (const auto job = state.userJobs.constFind(pid); job != state.userJobs.cend())
        return ServiceKind::userAgent(*job);
    if (const auto label = state.labelOfProgram.constFind(path);
        label != state.labelOfProgram.cend())
        return ServiceKind::systemDaemon(*label);
    return ServiceKind::loose();
}

// The executable's name with the label as detail; an interpreter says too little, so a job
// run by one is named after its label instead.
void nameService(ServiceTarget& service, const QString& path) {
    const QString executable = displayName(path);
    if (service.kind.kind == ServiceKind::Case::loose) {
        service.name = executable;
        service.detail = path;
    } else if (interpreterNames().contains(executable)) {
        service.name = service.kind.label;
        service.detail = path;
    } else {
        service.name = executable;
        service.detail = service.kind.label;
    }
}

}  // namespace

QList<ServiceTarget> scanServices(const ProcessTable& rows, const Platform& platform) {
    return scanServices(rows, platform.apps.runningApps(), platform);
}

QList<ServiceTarget> scanServices(const ProcessTable& rows, const QList<RunningApp>& apps,
                                  const Platform& platform) {
    const ScanState state = readScanState(rows, apps, platform);
    QList<ServiceTarget> services;
    for (const ProcRow& row : rows) {
        const std::optional<QString> path = offerablePath(row, state, platform);
        if (!path) continue;
        ServiceTarget service;
        service.id = row.pid;
        service.kind = kindOf(row.pid, *path, state);
        nameService(service, *path);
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
