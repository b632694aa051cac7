#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QQuickImageProvider>

#include "discovery/apptargets.h"

namespace brisolo {

// "image://appicon/ID": the icon of the offered application with process id ID. Unknown ids
// and applications without an icon give no image, and the view shows the gear instead.
class AppIconProvider : public QQuickImageProvider {
public:
    AppIconProvider();

    // The icons of the current list; called on the main thread whenever it changes.
    void update(const QList<AppTarget>& targets);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QMutex m_mutex;  // the pixmap loader may ask from its own thread
    QHash<int32_t, QImage> m_icons;
};

// "image://symbol/NAME/RRGGBB": one of the window's own symbols, drawn in that colour at the
// requested size. An unknown name or colour gives no image.
class SymbolProvider : public QQuickImageProvider {
public:
    SymbolProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The symbols the module carries.
    static const QStringList& names();
};

}  // namespace brisolo
