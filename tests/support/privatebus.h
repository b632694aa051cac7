#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "support/childprocess.h"

namespace brisolo::testing {

// A session bus of our own (dbus-daemon --session), so that names and watchers of other
// tests and of the desktop never meet ours. Stopped by its recorded pid with the object.
class PrivateBus {
public:
    // False when dbus-daemon is missing or did not come up.
    bool start() {
        if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || !m_tmp.isValid()) return false;
        const std::string file = m_tmp.filePath("address").toStdString();
        m_daemon = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/bin/sh", "-c",
            "exec /usr/bin/dbus-daemon --session --nofork --nosyslog --print-address=3 "
            "--address=unix:dir=/tmp 3>'" +
                file + "' >/dev/null 2>&1"});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (QFile(file.c_str()).size() == 0) {
            if (std::chrono::steady_clock::now() > end || !m_daemon->alive()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QFile address(file.c_str());
        if (!address.open(QIODevice::ReadOnly)) return false;
        m_address = address.readLine().trimmed();
        return !m_address.isEmpty();
    }

    // As DBUS_SESSION_BUS_ADDRESS takes it.
    const QByteArray& address() const { return m_address; }

    // Ends the daemon now: every client loses the bus.
    void stop() { m_daemon.reset(); }

private:
    QTemporaryDir m_tmp;
    QByteArray m_address;
    std::unique_ptr<ChildProcess> m_daemon;
};

}  // namespace brisolo::testing
