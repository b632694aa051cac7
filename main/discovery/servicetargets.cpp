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
    QHash<int32_t, const UnitFacts*> unitOfPid;
    int32_t ownPid = 0;
    uint32_t ownUid = 0;
    QList<QString> ownExecutables;
    // Each executable judged once per scan: many processes run one program, and the
    // verdict may read the disk.
    mutable QHash<QString, bool> systemPaths;
};

bool isSystemPath(const QString& path, const ScanState& state, const Platform& platform) {
    const auto known = state.systemPaths.constFind(path);
    if (known != state.systemPaths.cend()) return *known;
    const bool system = isSystemPath(platform.origin, path);
    state.systemPaths.insert(path, system);
    return system;
}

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
                        const ServiceFacts& facts, const Platform& platform) {
    ScanState state;
    // One reading of the application list serves both the tree and the bundles.
    state.appTree = treeOf(rows, pidsOf(apps));
    for (const RunningApp& app : apps)
        if (app.bundlePath) state.appBundles.insert(*app.bundlePath);
    state.userJobs = facts.userJobs;
    state.labelOfProgram = labelsByProgram(facts.programs);
    // The system's manager first: a pid two managers claim is the system's.
    for (const UnitFacts& unit : facts.units)
        if (!state.unitOfPid.contains(unit.mainPid)) state.unitOfPid.insert(unit.mainPid, &unit);
    state.ownPid = platform.processes.ownPid();
    state.ownUid = platform.processes.ownUid();
    state.ownExecutables = Memory::ownExecutables(platform.processes);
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

// What a row that may be offered runs and how the service manager knows it.
struct Offer {
    QString path;  // what it runs: the executable, a unit's program or its script
    ServiceKind kind;
    bool interpreted = false;  // a unit run by the system's interpreter
    uint64_t bytes = 0;
};

// Brisolo's own processes, the agent and the window alike, are never a target.
bool isOwn(const QString& path, const ScanState& state) {
    return state.ownExecutables.contains(path);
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

// The offer of a row, or absent when a filter holds it back. Cheapest tests first; the
// origin verdict may read the disk, the uid test comes last. A unit's main process is
// judged by what the service manager says of the unit, which any user may read; any other
// process by its executable, which a user cannot read of another's processes.
std::optional<Offer> offerOf(const ProcRow& row, const ScanState& state, const Platform& platform) {
    if (row.pid < kFirstOfferablePid || row.pid == state.ownPid) return std::nullopt;
    if (state.appTree.contains(row.pid)) return std::nullopt;  // an application's own helpers
    if (row.rss == 0) return std::nullopt;
    const bool ownOrRoot = row.uid == state.ownUid || row.uid == 0;
    if (const auto unit = state.unitOfPid.constFind(row.pid); unit != state.unitOfPid.cend()) {
        const UnitFacts& facts = **unit;
        const UnitVerdict verdict = judgeUnit(facts, platform.origin);
        if (verdict.verdict == UnitVerdict::Case::platform) return std::nullopt;
        if (verdict.verdict == UnitVerdict::Case::offered) {
            if (isOwn(facts.program, state) || isOwn(verdict.program, state)) return std::nullopt;
            if (insideAny(verdict.program, state.appBundles) || !ownOrRoot) return std::nullopt;
            // The unit's whole charge: every process it runs, which stopping it ends.
            return Offer{
                verdict.program,
                facts.user ? ServiceKind::userAgent(facts.id) : ServiceKind::systemDaemon(facts.id),
                verdict.interpreted, facts.memoryCurrent.value_or(row.rss)};
        }
    }
    std::optional<QString> path = Memory::executablePath(platform.processes, row.pid);
    if (!path || isOwn(*path, state)) return std::nullopt;
    if (insideAny(*path, state.appBundles)) return std::nullopt;
    if (isSystemPath(*path, state, platform)) return std::nullopt;
    if (!ownOrRoot) return std::nullopt;
    return Offer{*path, kindOf(row.pid, *path, state), false, row.rss};
}

// The executable's name with the label as detail; an interpreter says too little, so a job
// run by one is named after its label instead.
void nameService(ServiceTarget& service, const Offer& offer) {
    const QString executable = displayName(offer.path);
    if (service.kind.kind == ServiceKind::Case::loose) {
        service.name = executable;
        service.detail = offer.path;
    } else if (offer.interpreted || isInterpreter(executable)) {
        service.name = service.kind.label;
        service.detail = offer.path;
    } else {
        service.name = executable;
        service.detail = service.kind.label;
    }
}

// Whether `pid` descends from one of `roots` (not counting itself).
bool below(int32_t pid, const QHash<int32_t, int32_t>& parents, const QSet<int32_t>& roots) {
    const auto parent = parents.constFind(pid);
    if (parent == parents.cend()) return false;
    return nearestApp(*parent, parents, roots).has_value();
}

}  // namespace

ServiceFacts readServiceFacts(const Platform& platform) {
    return {platform.services.jobs(), platform.services.programs(),
            platform.services.runningUnits()};
}

QList<ServiceTarget> scanServices(const ProcessTable& rows, const Platform& platform) {
    return scanServices(rows, readServiceFacts(platform), platform);
}

QList<ServiceTarget> scanServices(const ProcessTable& rows, const ServiceFacts& facts,
                                  const Platform& platform) {
    return scanServices(rows, platform.apps.runningApps(), facts, platform);
}

QList<ServiceTarget> scanServices(const ProcessTable& rows, const QList<RunningApp>& apps,
                                  const ServiceFacts& facts, const Platform& platform) {
    const ScanState state = readScanState(rows, apps, facts, platform);
    QList<ServiceTarget> services;
    QSet<int32_t> unitRoots;
    for (const ProcRow& row : rows) {
        const std::optional<Offer> offer = offerOf(row, state, platform);
        if (!offer) continue;
        ServiceTarget service;
        service.id = row.pid;
        service.kind = offer->kind;
        nameService(service, *offer);
        service.isRoot = row.uid == 0;
        service.bytes = offer->bytes;
        service.selected = true;
        if (state.unitOfPid.contains(row.pid)) unitRoots.insert(row.pid);
        services.append(std::move(service));
    }
    // A unit's other processes are in its charge already and end with it.
    if (!unitRoots.isEmpty()) {
        const QHash<int32_t, int32_t> parents = parentMap(rows);
        services.removeIf([&](const ServiceTarget& s) {
            return !unitRoots.contains(s.id) && below(s.id, parents, unitRoots);
        });
    }
    std::stable_sort(
        services.begin(), services.end(),
        [](const ServiceTarget& a, const ServiceTarget& b) { return a.bytes > b.bytes; });
    return services;
}

}  // namespace brisolo
