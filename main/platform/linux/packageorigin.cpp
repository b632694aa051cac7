#include "platform/linux/packageorigin.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "platform/linux/posixtoolrunner.h"
#include "platform/linux/readfile.h"

namespace brisolo::linux_backend {

namespace {

// The largest package file lists hold a few megabytes.
constexpr qsizetype kMaxListBytes = qsizetype(1) << 30;

// FNV-1a: the index only needs few collisions, and a collision errs toward the platform.
uint64_t pathHash(QByteArrayView path) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

int64_t mtimeOf(const QByteArray& path, bool* exists = nullptr) {
    struct stat st {};
    const bool ok = ::stat(path.constData(), &st) == 0;
    if (exists) *exists = ok;
    return ok ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec : 0;
}

// The other name of a path on merged /usr: /usr/bin/x for /bin/x and back.
QByteArray mergedUsrAlias(const QByteArray& path) {
    static const std::array<const char*, 6> tops{"bin/",   "sbin/",  "lib/",
                                                 "lib32/", "lib64/", "libx32/"};
    for (const char* top : tops) {
        if (path.startsWith(QByteArray("/usr/") + top)) return path.mid(4);
        if (path.startsWith(QByteArray("/") + top)) return "/usr" + path;
    }
    return {};
}

}  // namespace

const QStringList& systemPathPrefixes() {
    static const QStringList prefixes{
        QStringLiteral("/usr/libexec/"), QStringLiteral("/usr/sbin/"), QStringLiteral("/usr/bin/"),
        QStringLiteral("/usr/lib/"),     QStringLiteral("/sbin/"),     QStringLiteral("/bin/"),
    };
    return prefixes;
}

void PackageIndex::addList(QByteArrayView list) {
    qsizetype start = 0;
    while (start < list.size()) {
        qsizetype end = list.indexOf('\n', start);
        if (end < 0) end = list.size();
        const QByteArrayView line = list.sliced(start, end - start);
        if (line.startsWith('/')) m_hashes.push_back(pathHash(line));
        start = end + 1;
    }
}

void PackageIndex::finish() {
    std::sort(m_hashes.begin(), m_hashes.end());
    m_hashes.erase(std::unique(m_hashes.begin(), m_hashes.end()), m_hashes.end());
}

bool PackageIndex::contains(QByteArrayView path) const {
    return std::binary_search(m_hashes.begin(), m_hashes.end(), pathHash(path));
}

PackageOrigin::PackageOrigin()
    : PackageOrigin(QStringLiteral("/var/lib/dpkg"), QStringLiteral("/var/lib/rpm"),
                    QStringLiteral("/usr/bin/rpm"), PosixToolRunner::shared()) {}

PackageOrigin::PackageOrigin(QString dpkgDir, QString rpmDir, QString rpmProgram,
                             const ToolRunner& tools)
    : m_dpkgDir(std::move(dpkgDir)),
      m_rpmDir(std::move(rpmDir)),
      m_rpmProgram(std::move(rpmProgram)),
      m_tools(tools) {}

PackageOrigin::Stamp PackageOrigin::currentStamp() const {
    Stamp stamp;
    stamp.dpkgInfo = mtimeOf((m_dpkgDir + QLatin1String("/info")).toLocal8Bit(), &stamp.dpkg);
    stamp.dpkgStatus = mtimeOf((m_dpkgDir + QLatin1String("/status")).toLocal8Bit());
    stamp.rpmDb = mtimeOf(m_rpmDir.toLocal8Bit(), &stamp.rpm);
    stamp.rpm = stamp.rpm && QFileInfo(m_rpmProgram).isExecutable();
    return stamp;
}

void PackageOrigin::rebuild(const Stamp& stamp) const {
    PackageIndex index;
    if (stamp.dpkg) {
        const QByteArray infoDir = (m_dpkgDir + QLatin1String("/info")).toLocal8Bit();
        if (DIR* dir = ::opendir(infoDir.constData())) {
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArrayView name(entry->d_name);
                if (!name.endsWith(".list")) continue;
                if (const auto list = readWholeFile(::dirfd(dir), entry->d_name, kMaxListBytes))
                    index.addList(*list);
            }
            ::closedir(dir);
        }
    }
    if (stamp.rpm) {
        // One listing of every package's files per change of the database, never one run
        // per file asked about.
        if (const std::optional<QByteArray> files =
                m_tools.run(m_rpmProgram, {QStringLiteral("-qa"), QStringLiteral("--qf"),
                                           QStringLiteral("[%{FILENAMES}\\n]")})) {
            index.addList(*files);
        }
    }
    index.finish();
    m_index = std::move(index);
    m_stamp = stamp;
    m_built = true;
    ++m_builds;
}

OriginVerdict PackageOrigin::verdict(const QString& path) const {
    const QByteArray raw = path.toLocal8Bit();
    struct stat st {};
    if (raw.isEmpty() || ::stat(raw.constData(), &st) != 0) return OriginVerdict::cannotEvaluate;

    const std::lock_guard lock(m_mutex);
    const Stamp stamp = currentStamp();
    if (!stamp.dpkg && !stamp.rpm) return OriginVerdict::cannotEvaluate;
    if (!m_built || !(stamp == m_stamp)) rebuild(stamp);

    std::array<QByteArray, 4> names{raw, mergedUsrAlias(raw), {}, {}};
    char real[PATH_MAX];
    if (::realpath(raw.constData(), real) != nullptr && raw != real) {
        names[2] = real;
        names[3] = mergedUsrAlias(names[2]);
    }
    for (const QByteArray& name : names) {
        if (!name.isEmpty() && m_index.contains(name)) return OriginVerdict::platform;
    }
    return OriginVerdict::other;
}

int PackageOrigin::builds() const {
    const std::lock_guard lock(m_mutex);
    return m_builds;
}

}  // namespace brisolo::linux_backend
