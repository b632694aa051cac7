#include "engine/cleaner.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "engine/background.h"
#include "engine/privileged.h"
#include "engine/timings.h"
#include "memory/memory.h"
#include "platform/safelabel.h"

namespace brisolo {

using namespace std::chrono_literals;

namespace {

Clock::TimePoint later(Clock::TimePoint from, double seconds) {
    return from + std::chrono::duration_cast<Clock::TimePoint::duration>(
                      std::chrono::duration<double>(seconds));
}

}  // namespace

Cleaner::Cleaner(const Platform& platform, QObject* parent)
    : QObject(parent), m_platform(platform), m_now(snapshot()), m_deadline(platform.clock.now()) {}

// Suspended run and ticker frames outlive this object; each checks its QPointer first
// thing after every resumption and ends without touching it.
Cleaner::~Cleaner() = default;

MemSnapshot Cleaner::snapshot() const {
    return Memory::snapshot(m_platform.kernel);
}

QVariantList Cleaner::targetEntries() const {
    QVariantList list;
    list.reserve(m_targets.size());
    for (const AppTarget& target : m_targets) list << QVariant::fromValue(AppEntry(target));
    return list;
}

QVariantList Cleaner::serviceEntries() const {
    QVariantList list;
    list.reserve(m_services.size());
    for (const ServiceTarget& target : m_services)
        list << QVariant::fromValue(ServiceEntry(target));
    return list;
}

QVariant Cleaner::beforeReading() const {
    return m_before ? QVariant::fromValue(MemReading(*m_before)) : QVariant();
}

QVariant Cleaner::afterReading() const {
    return m_after ? QVariant::fromValue(MemReading(*m_after)) : QVariant();
}

QVariant Cleaner::noteText() const {
    return m_note ? QVariant(*m_note) : QVariant();
}

void Cleaner::setNow(const MemSnapshot& value) {
    m_now = value;
    emit nowChanged();
}

void Cleaner::setStage(Stage value) {
    m_stage = value;
    emit stageChanged();
}

void Cleaner::setStepText(const QString& value) {
    m_stepText = value;
    emit stepTextChanged();
}

void Cleaner::setProgress(double value) {
    m_progress = value;
    emit progressChanged();
}

void Cleaner::setEta(qint64 value) {
    m_eta = value;
    emit etaChanged();
}

void Cleaner::setTargets(const QList<AppTarget>& value) {
    m_targets = value;
    emit targetsChanged();
}

void Cleaner::setServices(const QList<ServiceTarget>& value) {
    m_services = value;
    emit servicesChanged();
}

void Cleaner::setBefore(const std::optional<MemSnapshot>& value) {
    m_before = value;
    emit beforeChanged();
}

void Cleaner::setAfter(const std::optional<MemSnapshot>& value) {
    m_after = value;
    emit afterChanged();
}

void Cleaner::setNote(const std::optional<QString>& value) {
    m_note = value;
    emit noteChanged();
}

void Cleaner::setTargetSelected(int index, bool selected) {
    if (index < 0 || index >= m_targets.size()) return;
    m_targets[index].selected = selected;
    emit targetsChanged();
}

void Cleaner::setServiceSelected(int index, bool selected) {
    if (index < 0 || index >= m_services.size()) return;
    m_services[index].selected = selected;
    emit servicesChanged();
}

void Cleaner::refresh() {
    if (m_stage == Stage::Idle) setNow(snapshot());
}

void Cleaner::prepareExtreme() {
    if (m_prepare || m_stage == Stage::Running) return;
    // The task runs up to its wait for the pool thread and is kept while it waits.
    m_prepare.emplace(prepare());
}

namespace {

// What the scans read through tools and from the kernel, read together on a pool thread.
// Where the kernel's table is read directly, it also tells who each process is.
struct ScanInput {
    std::optional<std::vector<ProcessSample>> samples;
    ProcessTable rows;
    ServiceFacts facts;
};

ScanInput readTableAndFacts(const Platform& platform) {
    ScanInput input;
    input.samples = platform.processes.processTable();
    input.rows =
        input.samples ? Memory::rowsOf(*input.samples) : Memory::processTable(platform.tools);
    input.facts = readServiceFacts(platform);
    return input;
}

// Platform holds references to services that outlive every run.
QFuture<ScanInput> readScanInput(const Platform& platform) {
    return onPool([platform] {
        ScanInput input = readTableAndFacts(platform);
        // The first verdict builds the package index (tens of milliseconds of reading):
        // here, not on the window's thread.
        platform.origin.verdict(QStringLiteral("/"));
        return input;
    });
}

}  // namespace

QCoro::Task<> Cleaner::prepare() {
    QPointer<Cleaner> self(this);
    const quint64 runs = m_runs;
    QFuture<ScanInput> reading = readScanInput(m_platform);
    const ScanInput input = co_await reading;
    if (!self) co_return;
    m_prepare.reset();  // the frame lives on until this coroutine returns: nothing after it waits
    if (runs != m_runs || m_stage == Stage::Running) co_return;
    // One table and one list of applications for both scans: the same moment, and each
    // process's files read once.
    const QList<RunningApp> apps = m_platform.apps.runningApps();
    setTargets(scanApps(input.rows, apps, m_platform));
    setServices(scanServices(input.rows, apps, input.facts, m_platform));

    // The pins below come from the table's own reading where there is one.
    QHash<int32_t, ProcessIdentity> seen;
    if (input.samples) {
        seen.reserve(static_cast<qsizetype>(input.samples->size()));
        for (const ProcessSample& s : *input.samples)
            if (!s.ended) seen.insert(s.pid, {s.pid, s.startTime, s.uid});
    }
    const auto identify = [&](int32_t pid) -> std::optional<ProcessIdentity> {
        if (!input.samples) return m_platform.control.identify(pid);
        const auto it = seen.constFind(pid);
        return it == seen.cend() ? std::nullopt : std::optional(*it);
    };

    // Pin every pid to the process it is now; a later signal goes only to that process.
    m_identities.clear();
    for (const AppTarget& app : m_targets)
        if (const auto identity = identify(app.id)) m_identities.insert(app.id, *identity);
    const uint32_t ownUid = m_platform.processes.ownUid();
    for (const ServiceTarget& service : m_services) {
        const auto identity = identify(service.id);
        // A different owner than the scan saw means the pid has already been reused.
        if (identity && identity->uid == (service.isRoot ? 0 : ownUid))
            m_identities.insert(service.id, *identity);
    }

    setStage(Stage::Confirming);
}

bool Cleaner::hasSelection() const {
    return std::any_of(m_targets.cbegin(), m_targets.cend(),
                       [](const AppTarget& t) { return t.selected; }) ||
           std::any_of(m_services.cbegin(), m_services.cend(),
                       [](const ServiceTarget& s) { return s.selected; });
}

void Cleaner::start(bool extreme) {
    if (m_stage != Stage::Idle && m_stage != Stage::Confirming) return;
    ++m_runs;
    m_notes.clear();
    setNote(std::nullopt);
    setBefore(snapshot());
    setStage(Stage::Running);
    setProgress(0.0);
    Plan plan = makePlan(extreme, m_targets, m_services, *m_before,
                         !m_platform.appControl.shellApps().isEmpty());
    m_deadline = later(m_platform.clock.now(), plan.totalEstimate);
    startTicker();
    // The task starts at once and runs up to its first wait; it keeps its own copies.
    m_run.emplace(run(std::move(plan), extreme ? m_identities : Identities()));
}

void Cleaner::reset() {
    setStage(Stage::Idle);
    setBefore(std::nullopt);
    setAfter(std::nullopt);
    setNote(std::nullopt);
    setTargets({});
    setServices({});
    m_identities.clear();
    setNow(snapshot());
}

void Cleaner::cancelConfirmation() {
    setStage(Stage::Idle);
}

void Cleaner::dismissConfirmation() {
    if (m_stage == Stage::Confirming) setStage(Stage::Idle);
}

void Cleaner::startTicker() {
    // Bumping the generation is the cancellation: the old loop sees it after its sleep.
    ++m_tickerGeneration;
    m_ticker.emplace(tick(m_tickerGeneration));
}

QCoro::Task<> Cleaner::tick(quint64 generation) {
    QPointer<Cleaner> self(this);
    while (generation == m_tickerGeneration) {
        const double left =
            std::chrono::duration<double>(m_deadline - m_platform.clock.now()).count();
        const double seconds = std::ceil(left);
        setEta(seconds < 1.0 ? 0 : static_cast<qint64>(seconds));
        co_await m_platform.clock.sleep(timings::etaTick);
        if (!self) co_return;
    }
}

QCoro::Task<> Cleaner::run(Plan plan, Identities identities) {
    QPointer<Cleaner> self(this);
    const ExecutorContext context{m_platform, std::move(identities), QPointer<const QObject>(this)};
    double doneEstimate = 0.0;
    QList<ServiceTarget> stopped = plan.selectedServices;
    for (const PlanItem& item : std::as_const(plan.items)) {
        setStepText(item.label);
        switch (item.step.kind) {
            case Step::Case::quitApps: {
                const QStringList forced = co_await quitApps(context, item.step.apps);
                if (!self) co_return;
                if (!forced.isEmpty())
                    m_notes << QStringLiteral("Hart beendet: ") + forced.join(QStringLiteral(", "));
                break;
            }
            case Step::Case::stopServices:
                co_await stopServices(context, item.step.services);
                break;
            case Step::Case::restartShell:
                co_await restartShell(context);
                break;
            case Step::Case::privileged: {
                const AdminResult result = co_await runPrivileged(context, item.step.services);
                if (!self) co_return;
                m_notes << privilegedRemarks(result, !plan.rootServices.isEmpty());
                // Root services that were never stopped did not come back either.
                if (!result.ran())
                    stopped.removeIf([](const ServiceTarget& s) { return s.isRoot; });
                break;
            }
            case Step::Case::measure:
                co_await m_platform.clock.sleep(timings::measurePause);
                break;
        }
        if (!self) co_return;

        doneEstimate += item.estimate;
        setProgress(std::min(doneEstimate / plan.totalEstimate, 1.0));
        m_deadline =
            later(m_platform.clock.now(), std::max(plan.totalEstimate - doneEstimate, 0.0));
    }
    co_await finish(plan.selectedServices, stopped);
}

namespace {

// The remarks on the units asked to stop that did not end cleanly; `back` are the names of
// services already named as restarted.
QStringList unitRemarks(const QList<ServiceTarget>& stopped,
                        const QHash<QString, UnitState>& userStates,
                        const QHash<QString, UnitState>& systemStates, const QStringList& back) {
    QStringList failed, running;
    for (const ServiceTarget& service : stopped) {
        const bool user = service.kind.kind == ServiceKind::Case::userAgent;
        const QHash<QString, UnitState>& states = user ? userStates : systemStates;
        const auto it = states.constFind(service.kind.label);
        if (it == states.cend()) continue;
        if (it->failed()) failed << service.kind.label;
        if (it->running() && !back.contains(service.name)) running << service.kind.label;
    }
    QStringList remarks;
    for (QStringList* names : {&failed, &running}) {
        std::sort(names->begin(), names->end());
        names->erase(std::unique(names->begin(), names->end()), names->end());
    }
    if (!failed.isEmpty())
        remarks << QStringLiteral("Mit Fehler beendet: ") + failed.join(QStringLiteral(", "));
    if (!running.isEmpty())
        remarks << QStringLiteral("Läuft noch: ") + running.join(QStringLiteral(", "));
    return remarks;
}

// The labels of the units among `services` of the user's manager (`user`) or the system's.
QStringList unitLabels(const QList<ServiceTarget>& services, bool user) {
    QStringList labels;
    const ServiceKind::Case kind =
        user ? ServiceKind::Case::userAgent : ServiceKind::Case::systemDaemon;
    for (const ServiceTarget& service : services)
        if (service.kind.kind == kind && isSafeLabel(service.kind.label))
            labels << service.kind.label;
    return labels;
}

}  // namespace

QCoro::Task<> Cleaner::finish(QList<ServiceTarget> selectedServices, QList<ServiceTarget> stopped) {
    QPointer<Cleaner> self(this);
    if (!selectedServices.isEmpty()) {
        // The rescan and the units' states come from tools: read away from this thread.
        const Platform platform = m_platform;
        const QStringList userLabels = unitLabels(stopped, true);
        const QStringList systemLabels = unitLabels(stopped, false);
        struct Closing {
            ScanInput input;
            QHash<QString, UnitState> userStates, systemStates;
        };
        QFuture<Closing> reading = onPool([platform, userLabels, systemLabels] {
            Closing c;
            c.input = readTableAndFacts(platform);
            c.userStates = platform.services.unitStates(userLabels, true);
            c.systemStates = platform.services.unitStates(systemLabels, false);
            return c;
        });
        const Closing closing = co_await reading;
        if (!self) co_return;

        const QList<ServiceTarget> found =
            scanServices(closing.input.rows, closing.input.facts, m_platform);
        QSet<QString> details;
        for (const ServiceTarget& service : found) details.insert(service.detail);
        QStringList names;
        if (!details.isEmpty())
            for (const ServiceTarget& service : stopped)
                if (details.contains(service.detail)) names << service.name;
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        m_notes << unitRemarks(stopped, closing.userStates, closing.systemStates, names);
        if (!names.isEmpty()) {
            m_notes << QStringLiteral("Sofort neu gestartet (hat einen Watchdog): ") +
                           names.join(QStringLiteral(", "));
        }
    }

    ++m_tickerGeneration;
    setEta(0);
    setNote(m_notes.isEmpty() ? std::nullopt
                              : std::optional<QString>(m_notes.join(QLatin1Char('\n'))));
    setTargets({});
    setServices({});
    m_identities.clear();
    setAfter(snapshot());
    setNow(*m_after);
    setStage(Stage::Done);
}

}  // namespace brisolo
