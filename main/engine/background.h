#pragma once

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

namespace brisolo {

// Starts `work` on a pool thread; a coroutine that awaits the future resumes on its own
// thread with the answer, so tools that may take their time (ps, systemctl, the
// administrator step) never hold up the window. `work` must answer something and must not
// throw. Not a coroutine itself: GCC 12 destroys a lambda taken by value into a coroutine
// frame twice, so keep the future in a variable and await that.
template <typename Work>
QFuture<std::invoke_result_t<std::decay_t<Work>>> onPool(Work&& work) {
    static_assert(!std::is_void_v<std::invoke_result_t<std::decay_t<Work>>>, "answer something");
    return QtConcurrent::run(std::forward<Work>(work));
}

}  // namespace brisolo
