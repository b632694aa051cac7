#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/linux/tray/dbustypes.h"

namespace brisolo::linux_backend {

// The sizes a panel picks from: small panels, the common 22 and 24, and HiDPI. Hosts read
// them all again with every changed figure, so the list stays short.
inline const QList<int> kChipSizes = {16, 22, 24, 32, 48};

// The symbol's name in our icon folder. GNOME's AppIndicator extension and Plasma draw an
// icon whose name ends in "-symbolic" in the panel's own text colour, and follow the panel
// when its theme changes.
inline const QString kChipIconName = QStringLiteral("brisolo-chip-symbolic");

// Where hosts find the symbol for a program in `executableDir`, as the item's
// IconThemePath: empty when it is installed into a folder of `dataDirs` (the XDG data
// folders), where hosts look up names on their own; Plasma then colours it like its own
// icons, which it does not for a folder the item names. Otherwise the icon folder beside the
// executable (the build tree) or of its install prefix. Nothing when no folder holds it.
std::optional<QString> chipIconThemePath(const QString& executableDir, const QStringList& dataDirs);

// The folder of the agent's program, from which the symbol's folders are found: the tray
// icon's program lies elsewhere when installed.
QString agentFolder();

// The XDG data folders of this session: XDG_DATA_HOME and XDG_DATA_DIRS, or their defaults.
QStringList xdgDataDirs();

// The chip symbol at every size, as a status item sends it, for hosts that draw images as
// they are: light with a dark outline, readable on light and dark panels alike.
SniPixmaps chipPixmaps();

}  // namespace brisolo::linux_backend
