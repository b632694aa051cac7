#include "ui/views.h"

#include <QQmlEngine>

#include "engine/cleaner.h"
#include "ui/imageproviders.h"
#include "ui/targetmodels.h"

namespace brisolo {

SheetModel* installViews(QQmlEngine& engine, Cleaner& cleaner) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    auto* icons = new AppIconProvider;  // owned by the engine
    icons->update(cleaner.targets());
    QObject::connect(&cleaner, &Cleaner::targetsChanged, &engine,
                     [icons, &cleaner] { icons->update(cleaner.targets()); });
    engine.addImageProvider(QStringLiteral("appicon"), icons);
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolProvider);
    return new SheetModel(&cleaner, &engine);
}

QUrl mainViewUrl() {
    return viewUrl(QStringLiteral("Main.qml"));
}

// By URL rather than QQmlApplicationEngine::loadFromModule, which Qt 6.4 (Debian 12) lacks.
// The module names its resource prefix itself (/qt/qml, Qt 6.5's default since policy
// QTP0001), so the path is the same under Qt 6.4 and 6.8.
QUrl viewUrl(const QString& fileName) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Brisolo/") + fileName);
}

}  // namespace brisolo
