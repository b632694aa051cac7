// Writes the login item and the settings into DIR, a small file system the caller has just
// mounted, once with room and once full, and prints one line per finding: "ok NAME" or
// "FAIL NAME: why". Run inside a mount namespace of its own.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <cstdio>

#include "platform/linux/xdgautostart.h"
#include "shell/agentdelegate.h"

namespace {

int failures = 0;

void report(bool ok, const char* name, const QString& why = {}) {
    if (!ok) ++failures;
    std::printf(ok ? "ok %s\n" : "FAIL %s: %s\n", name, why.toUtf8().constData());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    using brisolo::linux_backend::XdgAutostart;
    const QString appId = QStringLiteral("org.brisolo.Brisolo");

    XdgAutostart first(appId, "/opt/first/brisolo", dir + QStringLiteral("/config"), {});
    report(first.setEnabled(true) == std::nullopt, "entryWrittenWithRoom");
    const QByteArray written = readAll(first.entryPath());
    QSettings settings(dir + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("loginConfigured"), true);
    report(brisolo::saveSettings(settings) == std::nullopt, "settingsSavedWithRoom");

    // Fill what is left, to the last block.
    {
        QFile filler(dir + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return 2;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
    }

    // Another program path, a longer entry: it cannot fit.
    XdgAutostart second(appId, "/opt/" + QByteArray(200, 's') + "/brisolo",
                        dir + QStringLiteral("/config"), {});
    const std::optional<QString> failure = second.setEnabled(true);
    report(failure.has_value(), "fullDiskIsAFailure");
    report(readAll(first.entryPath()) == written, "oldEntryKept",
           QString::fromUtf8(readAll(first.entryPath())));
    const QStringList left =
        QDir(dir + QStringLiteral("/config/autostart")).entryList(QDir::Files | QDir::Hidden);
    report(left == QStringList{appId + QStringLiteral(".desktop")}, "noTemporaryLeft",
           left.join(u' '));
    report(first.enabled(), "stillEnabled");

    XdgAutostart fresh(appId, "/opt/first/brisolo", dir + QStringLiteral("/other"), {});
    report(fresh.setEnabled(true).has_value() && !QFile::exists(fresh.entryPath()),
           "noEmptyEntryWhereNoneWas");

    QSettings more(dir + QStringLiteral("/more.ini"), QSettings::IniFormat);
    more.setValue(QStringLiteral("loginConfigured"), true);
    report(brisolo::saveSettings(more).has_value(), "settingsFailureSeen");
    if (failure) std::printf("said %s\n", failure->toUtf8().constData());
    return failures == 0 ? 0 : 1;
}
