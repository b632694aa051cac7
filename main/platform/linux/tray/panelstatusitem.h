#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/tray/deferral.h"
#include "platform/statusitem.h"

class QMenu;
class QSystemTrayIcon;

namespace brisolo::linux_backend {

class NoHostHint;
class StatusNotifierItem;

// The status item on a Linux panel: a StatusNotifierItem while a watcher takes it, Qt's
// XEmbed tray icon (figure in the tooltip) while none does. Needs a QApplication.
class PanelStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
public:
    // `bus` may be disconnected: then only the XEmbed icon is offered. `defer` runs the
    // item's pauses and the look for a host (real timers when empty).
    PanelStatusItem(QDBusConnection bus, QString id, Deferral defer = {},
                    QObject* parent = nullptr);
    ~PanelStatusItem() override;

    void setHandlers(StatusItemHandlers handlers) override;
    void setMenu(const QList<StatusMenuEntry>& entries) override;
    void setChecked(int id, bool checked) override;
    void setTitle(const QString& title, const QString& widest, const QString& toolTip) override;
    // The last click on the item; before any, the XEmbed icon's middle or the pointer (which
    // is on the item's menu when an entry is chosen).
    ScreenAnchor anchor() const override;

    // Runs whenever a watcher takes the item, after the tray icon is hidden.
    void onHosted(std::function<void()> callback) { m_hosted = std::move(callback); }

    // Which of the two is shown: for tests and for the log.
    bool usesStatusNotifier() const;
    bool usesTrayIcon() const;
    // A host draws the item: a watcher took it, or an XEmbed tray is there for the icon.
    bool shownByAHost() const;

private slots:
    void busDisconnected();

private:
    void showFallback(bool show);
    QMenu& menu();
    void popUpMenu(int x, int y);
    void updateIcons();

    StatusItemHandlers m_handlers;
    std::function<void()> m_hosted;
    QList<StatusMenuEntry> m_entries;
    QString m_title, m_widest, m_toolTip;
    bool m_shown = false;
    std::optional<ScreenAnchor> m_lastClick;
    std::unique_ptr<StatusNotifierItem> m_sni;
    std::unique_ptr<QSystemTrayIcon> m_tray;  // made on first need
    std::unique_ptr<QMenu> m_menu;            // likewise
    std::unique_ptr<NoHostHint> m_hint;
};

}  // namespace brisolo::linux_backend
