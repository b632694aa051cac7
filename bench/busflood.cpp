// Calls the agent's item the way a hostile or broken process on the session bus might:
//   busflood SERVICE strings N   N rounds of a menu event and a scroll, each with strings of
//                                4 Mi characters
//   busflood SERVICE activate N  N left clicks (Activate), one after another
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    QCoreApplication app(argc, argv);
    const QString service = QString::fromLocal8Bit(argv[1]);
    const bool strings = std::strcmp(argv[2], "strings") == 0;
    const int rounds = std::atoi(argv[3]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString huge(4 << 20, QLatin1Char('x'));
    const auto call = [&](const char* path, const char* interface, const char* method,
                          const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, QLatin1String(path), QLatin1String(interface), QLatin1String(method));
        message.setArguments(arguments);
        bus.call(message, QDBus::Block, 30000);
    };
    for (int i = 0; i < rounds; ++i) {
        if (strings) {
            call("/MenuBar", "com.canonical.dbusmenu", "Event",
                 {1, huge, QVariant::fromValue(QDBusVariant(huge)), 0u});
            call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Scroll", {1, huge});
        } else {
            call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {i, 0});
        }
    }
    return 0;
}
