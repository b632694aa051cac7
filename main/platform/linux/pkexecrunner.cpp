#include "platform/linux/pkexecrunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace brisolo::linux_backend {

bool PkexecRunner::run(const QString& scriptLine) const {
    const QByteArray line = scriptLine.toUtf8();
    if (line.contains('\0')) return false;  // sh would see a shorter line than we built

    const bool root = ::geteuid() == 0;
    std::vector<const char*> argv;
    if (!root) argv.push_back("/usr/bin/pkexec");
    argv.insert(argv.end(), {"/bin/sh", "-c", line.constData(), nullptr});

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv.front(), &actions, nullptr,
                                      const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;

    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace brisolo::linux_backend
