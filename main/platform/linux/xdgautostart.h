#pragma once

#include <QString>
#include <QStringList>

#include "platform/loginitem.h"

namespace brisolo::linux_backend {

// The login item as XDG Autostart has it: a desktop entry in the user's autostart folder.
// Enabled means the entry the desktop will read (the user's, else the first system copy)
// exists, is not Hidden and not switched off with X-GNOME-Autostart-enabled=false.
class XdgAutostart final : public LoginItem {
public:
    // `configHome` is the user's configuration folder ($XDG_CONFIG_HOME), `systemDirs` the
    // system ones ($XDG_CONFIG_DIRS); `executable` is the absolute path the entry starts, in
    // the kernel's bytes.
    XdgAutostart(QString appId, QByteArray executable, QString configHome, QStringList systemDirs);

    // From the environment, as the XDG base-directory rules say.
    static XdgAutostart forEnvironment(QString appId, QByteArray executable);

    bool enabled() const override;

    // Enabling writes our entry; disabling removes it, or writes a copy of the system entry
    // with Hidden=true over it. Every file is replaced atomically, and only once all of it
    // is on the disk; a path the entry cannot hold safely is refused.
    std::optional<QString> setEnabled(bool enabled) override;

    // The user's entry, whether or not it exists.
    QString entryPath() const;

    // Why `executable` cannot be written into a desktop entry safely: not absolute, not
    // valid UTF-8, or with control characters; nothing when it can.
    static std::optional<QString> entryPathProblem(const QByteArray& executable);

    // The text of the entry that starts `executable`.
    static QByteArray entryText(const QString& executable);

private:
    QString systemEntry() const;  // the first system copy, or empty

    QString m_appId;
    QByteArray m_executable;
    QString m_configHome;
    QStringList m_systemDirs;
};

}  // namespace brisolo::linux_backend
