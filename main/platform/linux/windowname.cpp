#include "platform/windowname.h"

#include "platform/linux/sessionnames.h"

namespace brisolo {

using linux_backend::SessionNames;

WindowName::WindowName(QObject* parent) : QObject(parent) {}

WindowName::~WindowName() = default;

bool WindowName::claim(QDBusConnection bus) {
    m_name = std::make_unique<linux_backend::HeldName>(std::move(bus), SessionNames::kWindowService,
                                                       SessionNames::kWindowPath);
    return m_name->claim(this);
}

bool WindowName::askOwnerToRaise(std::chrono::milliseconds timeout) {
    return m_name &&
           m_name->callOwner(SessionNames::kWindowInterface, QStringLiteral("Raise"), {}, timeout);
}

void WindowName::Raise() {
    if (m_handlers.raise) m_handlers.raise();
}

void WindowName::Quit() {
    if (m_handlers.quit) m_handlers.quit();
}

}  // namespace brisolo
