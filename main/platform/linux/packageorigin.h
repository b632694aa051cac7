#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/codeorigin.h"

namespace brisolo {
class ToolRunner;
}

namespace brisolo::linux_backend {

// The directories of the distribution's own programs: their executables are platform code
// without a look into the package database.
const QStringList& systemPathPrefixes();

// The files that installed distribution packages own, as a sorted set of path hashes:
// a few bytes per path instead of the paths themselves.
class PackageIndex {
public:
    // Adds every line of a file list (one absolute path a line).
    void addList(QByteArrayView list);
    // Makes the added paths searchable.
    void finish();
    bool contains(QByteArrayView path) const;
    size_t size() const { return m_hashes.size(); }

private:
    std::vector<uint64_t> m_hashes;
};

// Code belongs to the platform when a package of the distribution owns its file. The
// index is built from dpkg's file lists (and rpm's where rpm is present) and rebuilt as
// soon as the package database changes, so each call is judged against the current
// database without running dpkg or rpm for it.
class PackageOrigin final : public CodeOrigin {
public:
    // The real databases of this system.
    PackageOrigin();
    // `dpkgDir` holds "info/*.list" and "status"; `rpmDir` is used only when it exists and
    // `rpmProgram` can list it.
    PackageOrigin(QString dpkgDir, QString rpmDir, QString rpmProgram, const ToolRunner& tools);

    const QStringList& systemPrefixes() const override { return systemPathPrefixes(); }

    // platform when a package owns the file (under its own or its merged-/usr name, or
    // its real path), other when a database answers and none does, cannotEvaluate when no
    // database answers or the file does not exist.
    OriginVerdict verdict(const QString& path) const override;

    // How often the index was built, for tests that watch it follow the database.
    int builds() const;

private:
    struct Stamp {
        bool dpkg = false;
        bool rpm = false;
        int64_t dpkgInfo = 0, dpkgStatus = 0, rpmDb = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp currentStamp() const;
    void rebuild(const Stamp& stamp) const;

    QString m_dpkgDir;
    QString m_rpmDir;
    QString m_rpmProgram;
    const ToolRunner& m_tools;

    mutable std::mutex m_mutex;
    mutable Stamp m_stamp;
    mutable bool m_built = false;
    mutable int m_builds = 0;
    mutable PackageIndex m_index;
};

}  // namespace brisolo::linux_backend
