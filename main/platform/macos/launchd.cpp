#include "platform/macos/launchd.h"

#include <plist/plist.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "platform/toolrunner.h"

namespace brisolo::macos_backend {

namespace {

const QString kLaunchctl = QStringLiteral("/bin/launchctl");
// Job definitions are a few kilobytes; anything this large is not one.
constexpr qint64 kMaxDefinitionBytes = 1 << 20;

bool isPlatformLabel(const QString& label) {
    return label.startsWith(QLatin1String("com.apple."));
}

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

PlistPtr parsePropertyList(const QByteArray& data) {
    plist_t root = nullptr;
    if (data.startsWith("bplist")) {
        plist_from_bin(data.constData(), static_cast<uint32_t>(data.size()), &root);
    } else {
        plist_from_xml(data.constData(), static_cast<uint32_t>(data.size()), &root);
    }
    return PlistPtr(root);
}

std::optional<QString> textOf(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (value == nullptr) return std::nullopt;
    QString text = QString::fromUtf8(value);
    std::free(value);
    return text;
}

}  // namespace

QHash<int32_t, QString> parseLaunchctlList(QStringView output) {
    QHash<int32_t, QString> jobs;
    bool header = true;
    for (QStringView line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (header) {
            header = false;
            continue;
        }
        const QList<QStringView> fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.size() < 3) continue;
        bool ok = false;
        const int32_t pid = fields[0].toInt(&ok, 10);
        if (!ok) continue;
        const QString label = fields[2].toString();
        if (isPlatformLabel(label) || label.startsWith(QLatin1String("application."))) continue;
        jobs.insert(pid, label);
    }
    return jobs;
}

QHash<int32_t, QString> launchdJobs(const ToolRunner& tools) {
    return parseLaunchctlList(runTool(tools, kLaunchctl, {QStringLiteral("list")}));
}

std::optional<std::pair<QString, QString>> parseJobDefinition(const QByteArray& data) {
    if (data.isEmpty()) return std::nullopt;
    const PlistPtr root = parsePropertyList(data);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

    const std::optional<QString> label = textOf(plist_dict_get_item(root.get(), "Label"));
    if (!label || isPlatformLabel(*label)) return std::nullopt;

    if (std::optional<QString> program = textOf(plist_dict_get_item(root.get(), "Program"))) {
        return std::pair{*label, *program};
    }

    const plist_t arguments = plist_dict_get_item(root.get(), "ProgramArguments");
    if (arguments == nullptr || plist_get_node_type(arguments) != PLIST_ARRAY) return std::nullopt;
    const uint32_t count = plist_array_get_size(arguments);
    if (count == 0) return std::nullopt;
    QStringList texts;
    // Only a list made wholly of texts counts, as a typed read of it would demand.
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<QString> text = textOf(plist_array_get_item(arguments, i));
        if (!text) return std::nullopt;
        texts << *text;
    }
    return std::pair{*label, texts.first()};
}

QStringList defaultJobDirectories() {
    return {QStringLiteral("/Library/LaunchDaemons"), QStringLiteral("/Library/LaunchAgents")};
}

QHash<QString, QString> plistPrograms(const QStringList& directories) {
    QHash<QString, QString> programs;
    for (const QString& directory : directories) {
        const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            if (!name.endsWith(QLatin1String(".plist"))) continue;
            QFile file(directory + QLatin1Char('/') + name);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDefinitionBytes) continue;
            if (const auto job = parseJobDefinition(file.read(kMaxDefinitionBytes))) {
                programs.insert(job->first, job->second);
            }
        }
    }
    return programs;
}

LaunchdServiceManager::LaunchdServiceManager(const ToolRunner& tools, QStringList directories)
    : m_tools(tools), m_directories(std::move(directories)) {}

QHash<int32_t, QString> LaunchdServiceManager::jobs() const {
    return launchdJobs(m_tools);
}

QHash<QString, QString> LaunchdServiceManager::programs() const {
    return plistPrograms(m_directories);
}

void LaunchdServiceManager::stopUserJob(uint32_t uid, const QString& label) const {
    m_tools.run(kLaunchctl,
                {QStringLiteral("bootout"),
                 QStringLiteral("gui/") + QString::number(uid) + QLatin1Char('/') + label});
}

}  // namespace brisolo::macos_backend
