#pragma once

#include <signal.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/childprocess.h"

namespace brisolo::testing {

// A helper process of the test suite, killed and reaped on every path out of the test.
// It reports "ready PID" once per process it runs; `pids` holds what it reported.
class HelperProcess {
public:
    // Starts `argv` (absolute program first) and waits until `processes` processes have
    // reported; afterwards `ok()` tells whether they did.
    explicit HelperProcess(const QStringList& argv, int processes = 1) {
        std::vector<std::string> args;
        for (const QString& a : argv) args.push_back(a.toStdString());
        m_child = std::make_unique<ChildProcess>(args, true);
        if (!m_child->started()) return;
        while (pids.size() < processes) {
            const auto line = m_child->readLine(std::chrono::seconds(30));
            if (!line) break;
            const QString text = QString::fromStdString(*line);
            if (text.startsWith(QLatin1String("ready "))) pids << text.mid(6).toInt();
        }
    }

    ~HelperProcess() { stop(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool ok() const { return m_child->started() && !pids.isEmpty(); }
    pid_t pid() const { return m_child->pid(); }

    // Kills what it started, by the pids it recorded, and reaps its own child.
    void stop() {
        if (!m_child->alive()) return m_child->stop();
        for (const int p : pids) {
            if (p != m_child->pid() && p > 0) ::kill(p, SIGKILL);  // a grandchild of ours
        }
        m_child->stop();
    }

    QList<int> pids;

private:
    std::unique_ptr<ChildProcess> m_child;
};

}  // namespace brisolo::testing
