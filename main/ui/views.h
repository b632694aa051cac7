#pragma once

#include <QUrl>

class QQmlEngine;

namespace brisolo {

class Cleaner;
class SheetModel;

// Makes `engine` ready for the window's views of `cleaner`: the module's import path and
// the image providers. The providers and `sheet` follow the cleaner for the engine's life.
SheetModel* installViews(QQmlEngine& engine, Cleaner& cleaner);

// The window's root component.
QUrl mainViewUrl();

// A view of the module by file name, for tests and the host.
QUrl viewUrl(const QString& fileName);

}  // namespace brisolo
