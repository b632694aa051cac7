#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "support/childprocess.h"

namespace brisolo::testing {

// Polls `condition` until it holds or `timeout` has passed.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// An Xvfb of our own, so that no other test's windows or window manager interfere; sets
// DISPLAY for the children started after it.
class PrivateXServer {
public:
    // False when Xvfb is missing or did not come up. `screen` is Xvfb's WxHxD.
    bool start(const std::string& screen = "800x600x24") {
        if (::access("/usr/bin/Xvfb", X_OK) != 0 || !m_tmp.isValid()) return false;
        const std::string file = m_tmp.filePath("display").toStdString();
        m_xvfb = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c",
                                     "exec /usr/bin/Xvfb -displayfd 3 -screen 0 " + screen +
                                         " -nolisten tcp 3>'" + file + "' 2>/dev/null"});
        if (!waitFor([&] { return QFile(file.c_str()).size() > 0; })) return false;
        QFile display(file.c_str());
        if (!display.open(QIODevice::ReadOnly)) return false;
        m_display = ":" + display.readAll().trimmed();
        ::setenv("DISPLAY", m_display.constData(), 1);
        return true;
    }

    // Starts openbox and returns once it manages the screen: windows mapped while it still
    // starts up stay unmanaged, so wait for its startup command.
    bool startOpenbox() {
        const std::string started = m_tmp.filePath("openbox-started").toStdString();
        m_wm = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/openbox", "--startup", "/usr/bin/touch " + started});
        return waitFor([&] { return QFile::exists(started.c_str()); });
    }

    const QByteArray& display() const { return m_display; }

    // SIGTERM and a wait, so that the server removes its socket in /tmp/.X11-unix.
    ~PrivateXServer() {
        if (m_wm) m_wm->terminate();
        if (m_xvfb) m_xvfb->terminate();
    }

private:
    QTemporaryDir m_tmp;
    QByteArray m_display;
    std::unique_ptr<ChildProcess> m_xvfb, m_wm;
};

}  // namespace brisolo::testing
