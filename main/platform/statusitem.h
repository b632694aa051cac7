#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace brisolo {

// One entry of the status item's menu; an id of 0 is a separator.
struct StatusMenuEntry {
    int id = 0;
    QString label;
    bool checkable = false;
    bool checked = false;
    QString shortcut;  // one key, or empty
};

// Where on the screen a window belongs to the item: the click, the item or the pointer. The
// vertical position is absent where a host gives none.
struct ScreenAnchor {
    int x = 0;
    std::optional<int> y;
};

// What the status item reports back to its owner.
struct StatusItemHandlers {
    // A left click, at the click's or the item's screen position.
    std::function<void(ScreenAnchor at)> activated;
    // The menu is about to be shown: the place to bring check marks up to date.
    std::function<void()> menuAboutToShow;
    // A menu entry was chosen.
    std::function<void(int id)> triggered;
    // The session the item was shown in is over (its bus went away); never called for an
    // item that had no session to begin with.
    std::function<void()> sessionEnded;
};

// The agent's item in the panel: a symbol, a short text beside it and a menu. Abstract so
// that the agent's behaviour can be tested apart from the protocol a panel speaks.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // Where clicks and menu choices go; set before the item is shown.
    virtual void setHandlers(StatusItemHandlers handlers) = 0;

    // The menu, given once; entries keep their ids.
    virtual void setMenu(const QList<StatusMenuEntry>& entries) = 0;

    // Changes the check mark of one entry; unknown ids are ignored.
    virtual void setChecked(int id, bool checked) = 0;

    // Where a window belongs to the item, for actions that come without a click position.
    virtual ScreenAnchor anchor() const = 0;

    // The text beside the symbol, the widest text it can take (so that the panel keeps room
    // for it) and the longer text shown on hovering; the first call shows the item.
    virtual void setTitle(const QString& title, const QString& widest, const QString& toolTip) = 0;
};

}  // namespace brisolo
