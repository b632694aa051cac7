// A notification server of its own on the bus given as the first argument: prints
// "ready" once it owns org.freedesktop.Notifications, then one line per Notify call:
// application, icon, summary and body, separated by "|"; "closed|ID" for each
// CloseNotification. Its ids count from 1.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public slots:
    Q_SCRIPTABLE uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                             const QString& body, const QStringList&, const QVariantMap&, int) {
        std::printf("%s|%s|%s|%s\n", qPrintable(app), qPrintable(icon), qPrintable(summary),
                    qPrintable(body));
        std::fflush(stdout);
        return ++m_id;
    }
    Q_SCRIPTABLE void CloseNotification(uint id) {
        std::printf("closed|%u\n", id);
        std::fflush(stdout);
    }
    Q_SCRIPTABLE QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    uint m_id = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]),
                                                        QStringLiteral("notifications"));
    Server server;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 3;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

#include "notificationserver.moc"
