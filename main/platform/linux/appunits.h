#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The desktop's app units: systemd's scopes and services named after the application they
// run, and the cgroup file that tells which one a process runs in.
namespace brisolo::linux_backend {

// A systemd unit name with its \xNN escapes undone.
QString unescapeUnitName(QStringView name);

// The application ids an app unit may stand for, most likely first: for
// "app-<launcher>-<appid>-<random>.scope" and "app-<launcher>-<appid>@<random>.service"
// the id after the launcher, then the whole middle part (the launcher is optional).
QStringList appIdsFromUnit(QStringView unit);

// The app unit a process runs in, from the text of /proc/PID/cgroup; empty when none.
QString appUnitFromCgroup(QStringView cgroup);

}  // namespace brisolo::linux_backend
