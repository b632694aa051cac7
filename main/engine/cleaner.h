#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "discovery/apptargets.h"
#include "discovery/servicetargets.h"
#include "engine/executors.h"
#include "engine/memreading.h"
#include "engine/plan.h"
#include "engine/targetentries.h"
#include "memory/memsnapshot.h"
#include "platform/platform.h"

namespace brisolo {

// The window's one model: the live reading, the stage of a cleaning, its progress and its
// result. Lives on the main thread; every published field notifies on every write, equal
// values included.
class Cleaner : public QObject {
    Q_OBJECT
    Q_PROPERTY(brisolo::MemReading now READ nowReading NOTIFY nowChanged)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(QString stepText READ stepText NOTIFY stepTextChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qint64 eta READ eta NOTIFY etaChanged)
    Q_PROPERTY(QVariantList targets READ targetEntries NOTIFY targetsChanged)     // AppEntry
    Q_PROPERTY(QVariantList services READ serviceEntries NOTIFY servicesChanged)  // ServiceEntry
    Q_PROPERTY(QVariant before READ beforeReading NOTIFY beforeChanged)  // MemReading or undefined
    Q_PROPERTY(QVariant after READ afterReading NOTIFY afterChanged)     // MemReading or undefined
    Q_PROPERTY(QVariant note READ noteText NOTIFY noteChanged)           // QString or undefined

public:
    enum class Stage { Idle, Confirming, Running, Done };
    Q_ENUM(Stage)

    using Identities = brisolo::Identities;

    // Takes the first reading; `platform`'s services must outlive the Cleaner and the
    // administrator script of any run it started.
    explicit Cleaner(const Platform& platform, QObject* parent = nullptr);
    ~Cleaner() override;

    const MemSnapshot& now() const { return m_now; }
    Stage stage() const { return m_stage; }
    const QString& stepText() const { return m_stepText; }
    double progress() const { return m_progress; }
    qint64 eta() const { return m_eta; }
    const QList<AppTarget>& targets() const { return m_targets; }
    const QList<ServiceTarget>& services() const { return m_services; }
    const std::optional<MemSnapshot>& before() const { return m_before; }
    const std::optional<MemSnapshot>& after() const { return m_after; }
    const std::optional<QString>& note() const { return m_note; }
    Clock::TimePoint deadline() const { return m_deadline; }
    const QStringList& notes() const { return m_notes; }

    // The same values as QML reads them.
    MemReading nowReading() const { return MemReading(m_now); }
    QVariantList targetEntries() const;
    QVariantList serviceEntries() const;
    QVariant beforeReading() const;
    QVariant afterReading() const;
    QVariant noteText() const;

    // Writes of the published fields; each notifies once, whatever the old value.
    void setNow(const MemSnapshot& value);
    void setStage(Stage value);
    void setStepText(const QString& value);
    void setProgress(double value);
    void setEta(qint64 value);
    void setTargets(const QList<AppTarget>& value);
    void setServices(const QList<ServiceTarget>& value);
    void setBefore(const std::optional<MemSnapshot>& value);
    void setAfter(const std::optional<MemSnapshot>& value);
    void setNote(const std::optional<QString>& value);

    // Flips one element's selection as one write of the list; out-of-range indexes do nothing.
    Q_INVOKABLE void setTargetSelected(int index, bool selected);
    Q_INVOKABLE void setServiceSelected(int index, bool selected);

    // Re-reads memory, only while idle.
    Q_INVOKABLE void refresh();

    // Scans applications and services from one process table and asks for confirmation.
    // The tools behind the scan run on a pool thread: this returns at once, and the stage
    // becomes confirming once the scan is in, unless a run has started meanwhile. Nothing
    // during a run or while a scan is under way.
    Q_INVOKABLE void prepareExtreme();

    // Whether a scan for the sheet is under way.
    bool preparing() const { return m_prepare.has_value(); }

    // True when any application, or else any service, is selected.
    Q_INVOKABLE bool hasSelection() const;

    // Begins a run in the given mode and returns once its task has been launched; only from
    // idle or confirming, so a second start while one runs does nothing.
    Q_INVOKABLE void start(bool extreme);

    // Back to idle after a finished run, with a fresh reading.
    Q_INVOKABLE void reset();

    // The sheet's "Abbrechen": back to idle whatever the stage.
    Q_INVOKABLE void cancelConfirmation();

    // The sheet went away: back to idle, but only from confirming.
    Q_INVOKABLE void dismissConfirmation();

signals:
    void nowChanged();
    void stageChanged();
    void stepTextChanged();
    void progressChanged();
    void etaChanged();
    void targetsChanged();
    void servicesChanged();
    void beforeChanged();
    void afterChanged();
    void noteChanged();

private:
    void startTicker();
    QCoro::Task<> tick(quint64 generation);
    QCoro::Task<> prepare();
    QCoro::Task<> run(Plan plan, Identities identities);
    QCoro::Task<> finish(QList<ServiceTarget> selectedServices, QList<ServiceTarget> stopped);

    MemSnapshot snapshot() const;

    Platform m_platform;

    MemSnapshot m_now;
    Stage m_stage = Stage::Idle;
    QString m_stepText;
    double m_progress = 0.0;
    qint64 m_eta = 0;
    QList<AppTarget> m_targets;
    QList<ServiceTarget> m_services;
    std::optional<MemSnapshot> m_before;
    std::optional<MemSnapshot> m_after;
    std::optional<QString> m_note;

    Clock::TimePoint m_deadline;
    std::optional<QCoro::Task<>> m_ticker;
    quint64 m_tickerGeneration = 0;  // a ticker whose generation is behind has been cancelled
    QStringList m_notes;

    // Who the scanned pids were when the sheet opened; nothing is signalled without it.
    Identities m_identities;
    std::optional<QCoro::Task<>> m_run;
    std::optional<QCoro::Task<>> m_prepare;
    quint64 m_runs = 0;  // runs started: a scan that saw one start was overtaken
};

}  // namespace brisolo
