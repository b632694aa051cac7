#include <QDBusConnection>

#include "platform/agentsystem.h"
#include "platform/linux/tray/panelstatusitem.h"

namespace brisolo {

std::unique_ptr<StatusItem> trayItem(const QString& appId, std::function<void()> hosted) {
    auto item =
        std::make_unique<linux_backend::PanelStatusItem>(QDBusConnection::sessionBus(), appId);
    item->onHosted(std::move(hosted));
    return item;
}

}  // namespace brisolo
