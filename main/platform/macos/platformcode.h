#pragma once

#include <QString>
#include <QStringList>

#include "platform/appregistry.h"

namespace brisolo::macos_backend {

// The eight directories whose executables are macOS's own without a signature check, in
// the order they are tried: the system prefixes of macOS's code origin.
const QStringList& systemPathPrefixes();

// Apple's own identifiers: bundle identifiers and launchd labels under "com.apple.".
bool isPlatformIdentifier(const QString& identifier);

// The activation policy a scan is given for an application the workspace reports with
// `reported`: Finder and Apple's background-only applications are the desktop's own
// programs and come out prohibited, as the desktop's own programs do on Linux.
ActivationPolicy scanPolicy(const QString& bundleID, ActivationPolicy reported);

}  // namespace brisolo::macos_backend
