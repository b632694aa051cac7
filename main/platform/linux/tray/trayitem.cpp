#include <QDBusConnection>

#include "platform/agentsystem.h"
#include "platform/linux/tray/panelstatusitem.h"

namespace brisolo {

std::unique_ptr<StatusItem> trayItem(const QString& appId) {
    return std::make_unique<linux_backend::PanelStatusItem>(QDBusConnection::sessionBus(), appId);
}

}  // namespace brisolo
