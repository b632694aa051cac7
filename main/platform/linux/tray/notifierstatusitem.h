#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/statusitem.h"

namespace brisolo::linux_backend {

class StatusNotifierItem;

// The status item on a Linux panel that speaks the StatusNotifierItem protocol, on Qt Core
// and Qt D-Bus alone: no GUI toolkit is loaded while a watcher hosts it. When none does,
// it says so through `unhosted`, and the owner moves to a tray that needs one.
class NotifierStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    // A watcher that changes hands answers again within `grace`; only a longer silence, a
    // refusal or no watcher at all counts as unhosted.
    NotifierStatusItem(QDBusConnection bus, QString id, std::function<void()> unhosted,
                       std::chrono::milliseconds grace = std::chrono::milliseconds(500),
                       QObject* parent = nullptr);
    ~NotifierStatusItem() override;

    void setHandlers(StatusItemHandlers handlers) override;
    void setMenu(const QList<StatusMenuEntry>& entries) override;
    void setChecked(int id, bool checked) override;
    void setTitle(const QString& title, const QString& widest, const QString& toolTip) override;
    // The last click on the item; before any, the pointer (which is on the item's menu when
    // an entry is chosen).
    ScreenAnchor anchor() const override;

    // True while a watcher hosts the item.
    bool hosted() const;

private slots:
    void busDisconnected();

private:
    void lost();

    StatusItemHandlers m_handlers;
    std::unique_ptr<StatusNotifierItem> m_sni;
    std::function<void()> m_unhosted;
    QTimer m_grace;
    bool m_shown = false;
    bool m_gaveUp = false;
    std::optional<ScreenAnchor> m_lastClick;
};

}  // namespace brisolo::linux_backend
