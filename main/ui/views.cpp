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

QUrl viewUrl(const QString& fileName) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Brisolo/") + fileName);
}

}  // namespace brisolo
