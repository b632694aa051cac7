#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace brisolo {

enum class ActivationPolicy : int { regular = 0, accessory = 1, prohibited = 2 };

// One entry of the desktop's list of running applications.
struct RunningApp {
    int32_t pid = 0;
    bool terminated = false;
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    std::optional<QImage> icon;
    ActivationPolicy activationPolicy = ActivationPolicy::prohibited;
    std::optional<QString> bundlePath;  // file-system path of the application's bundle
};

// The desktop's running applications; abstract so tests can stage any set of them.
class AppRegistry {
public:
    virtual ~AppRegistry() = default;

    // The running applications in the desktop's own order.
    virtual QList<RunningApp> runningApps() const = 0;

    // The bundle identifier this program runs under, when it has one.
    virtual std::optional<QString> ownBundleID() const = 0;
};

}  // namespace brisolo
