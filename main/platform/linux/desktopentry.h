#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace brisolo::linux_backend {

// The keys of a desktop entry's [Desktop Entry] group that the application list needs.
struct DesktopEntry {
    QString type;
    QString name;  // Name[de], else Name
    QString exec;  // the Exec line as written (escapes of the file format removed)
    QString tryExec;
    QString icon;
    bool noDisplay = false;
    bool hidden = false;             // a deleted entry
    bool autostartDisabled = false;  // X-GNOME-Autostart-enabled=false
};

// The text of the desktop entry file at `path`; absent when it cannot be read or is larger
// than any real entry (256 KiB), which makes it no entry.
std::optional<QByteArray> readDesktopEntryFile(const QString& path);

// Parses the text of a .desktop file; absent when it has no [Desktop Entry] group.
// Bytes that are not UTF-8 are replaced, never fatal.
std::optional<DesktopEntry> parseDesktopEntry(QByteArrayView data);

// The arguments of an Exec line: quoting undone, field codes such as "%f" dropped and "%%"
// turned into "%"; empty when the quoting is broken.
QStringList execArguments(QStringView exec);

// The programs an entry names: TryExec when given, then the first Exec argument.
QStringList entryPrograms(const DesktopEntry& entry);

}  // namespace brisolo::linux_backend
