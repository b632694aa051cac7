// The helper as pkexec starts it: a root process given the batch as arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "helper/adminbatch.h"
#include "platform/linux/linuxprocesscontrol.h"
#include "support/childprocess.h"
#include "support/tempdir.h"

extern char** environ;

namespace brisolo::helper {
namespace {

using namespace std::chrono_literals;
using brisolo::testing::ChildProcess;

struct HelperRun {
    int exitCode = -1;
    std::string errors;  // the helper's standard error
};

// The helper with `arguments`, started through `launcher` (a program and its first
// arguments, the helper's path after them) when one is given.
HelperRun runHelper(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& launcher = {}) {
    std::vector<char*> argv;
    for (const std::string& a : launcher) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(const_cast<char*>(BRISOLO_HELPER));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    HelperRun run;
    if (spawned == 0) {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fds[0], chunk, sizeof chunk)) != 0) {
            if (n > 0)
                run.errors.append(chunk, size_t(n));
            else if (errno != EINTR)
                break;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(fds[0]);
    return run;
}

class Helper : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the helper runs as root";
    }

    // A running background process of ours, as root or as nobody, ready to be stopped.
    std::unique_ptr<ChildProcess> startService(bool asNobody = false) {
        std::vector<std::string> argv{SERVICE_HELPER};
        if (asNobody)
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                    SERVICE_HELPER};
        auto child = std::make_unique<ChildProcess>(argv, true);
        EXPECT_TRUE(child->started());
        EXPECT_EQ(child->readLine(10s), "ready");
        return child;
    }

    ProcessIdentity identityOf(const ChildProcess& child) const {
        const auto id = linux_backend::LinuxProcessControl().identify(child.pid());
        EXPECT_TRUE(id.has_value());
        return id.value_or(ProcessIdentity{});
    }

    static std::string stop(const ProcessIdentity& p) {
        return encodeItem({AdminItem::Kind::terminate, {}, p});
    }
};

TEST_F(Helper, StopsARootProcessOnlyWhileItsRecordedIdentityHolds) {
    struct Case {
        const char* name;
        bool asNobody;
        int64_t startShift;
        int64_t uidShift;
        const char* refusal;  // none: the process is stopped
    };
    constexpr const char* kGone = "passt nicht";
    constexpr const char* kNotRoot = "nur Prozesse von root";
    const Case cases[] = {
        {.name = "root, matching",
         .asNobody = false,
         .startShift = 0,
         .uidShift = 0,
         .refusal = nullptr},
        {.name = "other start time",
         .asNobody = false,
         .startShift = 1,
         .uidShift = 0,
         .refusal = kGone},
        {.name = "earlier start time",
         .asNobody = false,
         .startShift = -1,
         .uidShift = 0,
         .refusal = kGone},
        // The user's own processes go through the unprivileged path, never through root.
        {.name = "nobody, matching",
         .asNobody = true,
         .startShift = 0,
         .uidShift = 0,
         .refusal = kNotRoot},
        {.name = "nobody recorded as root",
         .asNobody = true,
         .startShift = 0,
         .uidShift = -65534,
         .refusal = kGone},
        {.name = "root recorded as nobody",
         .asNobody = false,
         .startShift = 0,
         .uidShift = 65534,
         .refusal = kNotRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = startService(c.asNobody);
        ProcessIdentity recorded = identityOf(*service);
        recorded.startTime = uint64_t(int64_t(recorded.startTime) + c.startShift);
        recorded.uid = uint32_t(int64_t(recorded.uid) + c.uidShift);

        const HelperRun run = runHelper({stop(recorded)});
        EXPECT_EQ(run.exitCode, 0);
        if (!c.refusal) {
            EXPECT_TRUE(service->waitUntilZombie(5s));
            EXPECT_TRUE(brisolo::testing::killedBy(service->waitExit(1s), SIGTERM));
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_TRUE(service->alive());
            EXPECT_NE(run.errors.find("abgelehnt: Eintrag 1"), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find(c.refusal), std::string::npos) << run.errors;
        }
    }
}

TEST_F(Helper, AGrantForTheCacheAloneStopsNothing) {
    // pkexec picks the polkit action by the first argument: "Normal" asked for the cache only.
    struct Case {
        const char* mode;
        bool stopped;
    };
    const Case cases[] = {{"mode=cache", false}, {"mode=services", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto service = startService();
        const HelperRun run = runHelper({c.mode, stop(identityOf(*service))});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        if (c.stopped) {
            EXPECT_TRUE(service->waitUntilZombie(5s));
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_TRUE(service->alive());
            EXPECT_NE(run.errors.find("abgelehnt: Eintrag 2"), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find("nur für den Dateicache"), std::string::npos) << run.errors;
        }
    }
}

TEST_F(Helper, RefusesBadStepsOneByOneAndDoesTheRestInOrder) {
    auto first = startService();
    auto second = startService();
    // Unit names that would change a command line, and pids that are no pids; none of them
    // may reach systemctl or a signal.
    const std::vector<std::string> hostile{
        "unit=quo\"te.service",
        "unit=line\nfeed.service",
        "unit=two words",
        "unit=$(reboot)",
        "unit=a;id",
        "unit=-flag",
        "unit=",
        "process=12a:1:0",
        "process=-1:1:0",
        "process=0:1:0",
        "process=%d:1:0",
        "nonsense",
    };
    std::vector<std::string> batch{stop(identityOf(*first))};
    batch.insert(batch.end(), hostile.begin(), hostile.end());
    batch.push_back(stop(identityOf(*second)));

    const HelperRun run = runHelper(batch);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(first->waitUntilZombie(5s));
    EXPECT_TRUE(second->waitUntilZombie(5s));
    for (size_t i = 0; i < hostile.size(); ++i) {
        const std::string mark = "abgelehnt: Eintrag " + std::to_string(i + 2) + " \"";
        EXPECT_NE(run.errors.find(mark), std::string::npos) << hostile[i];
    }
    // One line a refusal: no hostile newline or quote reaches the message raw.
    size_t lines = 0;
    for (char ch : run.errors) lines += ch == '\n';
    EXPECT_EQ(lines, hostile.size()) << run.errors;
    EXPECT_EQ(run.errors.find("systemctl"), std::string::npos) << run.errors;
}

TEST_F(Helper, RefusesAnOversizedBatchWhole) {
    struct Case {
        const char* name;
        size_t items;
        size_t length;
    };
    const Case cases[] = {
        {.name = "too many steps", .items = kMaxItems, .length = 5},
        {.name = "too many bytes", .items = 200, .length = 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = startService();
        std::vector<std::string> batch{stop(identityOf(*service))};
        while (batch.size() < c.items + 1) batch.push_back("unit=" + std::string(c.length, 'a'));
        const HelperRun run = runHelper(batch);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errors.find("nichts ausgeführt"), std::string::npos) << run.errors;
        EXPECT_TRUE(service->alive());
    }
    // Right at the limit the batch is still done.
    auto service = startService();
    std::vector<std::string> batch{stop(identityOf(*service))};
    while (batch.size() < kMaxItems) batch.push_back("unit=");
    EXPECT_EQ(runHelper(batch).exitCode, 0);
    EXPECT_TRUE(service->waitUntilZombie(5s));
}

// A systemctl that writes each call to `log` and answers "show" as systemd would on this
// machine for dbus.service and ssh.service, for a third-party unit "vendor-test.service"
// whose file and program lie in `dir`, and with "not-found" for any other unit.
QByteArray systemctlRecorder(const QString& dir, const QString& log) {
    return QStringLiteral(R"(#!/bin/sh
printf '%s\n' "$*" >> '%1'
[ "$1" = show ] || exit 0
for unit; do :; done
case "$unit" in
  vendor-test.service) file='%2/vendor-test.service'; program='%2/sleep' ;;
  dbus.service) file=/lib/systemd/system/dbus.service; program=/usr/bin/dbus-daemon ;;
  ssh.service) file=/lib/systemd/system/ssh.service; program=/usr/sbin/sshd ;;
  *) printf 'Id=%s\nLoadState=not-found\nFragmentPath=\nExecStart=\n' "$unit"; exit 0 ;;
esac
printf 'ExecStart={ path=%s ; argv[]=%s ; ignore_errors=no ; pid=0 ; code=(null) ; status=0/0 }\nFragmentPath=%s\nLoadState=loaded\nId=%s\n' "$program" "$program" "$file" "$unit"
)")
        .arg(log, dir)
        .toUtf8();
}

TEST_F(Helper, DoesOnlyWhatTheRulesAllowWhateverItIsAsked) {
    if (::access("/proc/sys/vm/drop_caches", W_OK) != 0)
        GTEST_SKIP() << "this machine's /proc/sys is read-only";
    if (ChildProcess({"/usr/bin/unshare", "-m", "--", "/bin/true"}).waitExit(10s) != 0)
        GTEST_SKIP() << "no mount namespace of our own here";
    brisolo::testing::TempDir dir;
    const QString log = dir.path() + QStringLiteral("/systemctl.log");
    const QString recorder = dir.write("systemctl", systemctlRecorder(dir.path(), log));
    const QString copy = dir.path() + QStringLiteral("/sleep");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/sleep"), copy));
    ASSERT_EQ(::chmod(recorder.toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(copy.toLocal8Bit().constData(), 0755), 0);
    dir.write("vendor-test.service", "[Service]\nExecStart=" + copy.toUtf8() + " 600\n");

    // Nobody's process runs a program of no package too, so only its owner holds it back. A
    // name of its own keeps it apart from the services other tests start as nobody.
    const QString nobodysCopy = dir.path() + QStringLiteral("/nobody-sleep");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/sleep"), nobodysCopy));
    ASSERT_EQ(::chmod(nobodysCopy.toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    // The helper runs in a mount namespace of its own, where the recorder stands in for
    // /usr/bin/systemctl, and so do the processes it judges: the kernel names a process's
    // program from the reader's root only when both share the mount namespace. From another
    // one the name starts at that namespace's root, which in a chroot (the fresh-root runs)
    // leads outside it, and the helper rightly holds such a program for the system's.
    ChildProcess mounts(
        {"/usr/bin/unshare", "-m", "--propagation", "private", "--", "/bin/sh", "-c",
         "mount --bind \"$0\" /usr/bin/systemctl && echo ready && "
         "exec /usr/bin/sleep 600",
         recorder.toStdString()},
        true);
    ASSERT_EQ(mounts.readLine(10s), "ready");
    const auto inMounts = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin(), {"/usr/bin/nsenter", "-t", std::to_string(mounts.pid()), "-m",
                                   "-r", "-w", "--"});
        return argv;
    };
    ChildProcess nobodys(inMounts({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                   "--clear-groups", "--", nobodysCopy.toStdString(), "600"}));
    ChildProcess packaged(inMounts({"/usr/bin/sleep", "600"}));
    ChildProcess thirdParty(inMounts({copy.toStdString(), "600"}));
    ASSERT_TRUE(nobodys.started() && packaged.started() && thirdParty.started());
    // nsenter and setpriv have become the program once the kernel's link leads to its file.
    const auto runs = [](const ChildProcess& child, const QString& program) {
        struct stat running {
        }, file{};
        const std::string exe = "/proc/" + std::to_string(child.pid()) + "/exe";
        return ::stat(exe.c_str(), &running) == 0 &&
               ::stat(program.toLocal8Bit().constData(), &file) == 0 &&
               running.st_dev == file.st_dev && running.st_ino == file.st_ino;
    };
    const auto settled = [&] {
        return runs(nobodys, nobodysCopy) && runs(packaged, QStringLiteral("/usr/bin/sleep")) &&
               runs(thirdParty, copy);
    };
    for (int i = 0; i < 1000 && !settled(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(settled());
    const std::string nobody = stop(identityOf(nobodys));
    const std::string packagedStep = stop(identityOf(packaged));
    const std::string thirdPartyStep = stop(identityOf(thirdParty));

    const HelperRun run =
        runHelper({"unit=sysinit.target", "unit=dbus.service", "unit=ssh.service",
                   "unit=vendor-test.service", nobody, packagedStep, thirdPartyStep, "flush"},
                  inMounts({}));

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(thirdParty.waitUntilZombie(5s));
    EXPECT_TRUE(brisolo::testing::killedBy(thirdParty.waitExit(1s), SIGTERM));
    EXPECT_TRUE(nobodys.alive());
    EXPECT_TRUE(packaged.alive());

    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QByteArray recorded = calls.readAll();
    // Units are only asked about, and a target not even that; only the third-party service
    // is stopped.
    EXPECT_EQ(recorded,
              "show -p Id,LoadState,FragmentPath,ExecStart -- dbus.service\n"
              "show -p Id,LoadState,FragmentPath,ExecStart -- ssh.service\n"
              "show -p Id,LoadState,FragmentPath,ExecStart -- vendor-test.service\n"
              "stop -- vendor-test.service\n");
    const struct {
        int entry;
        const char* reason;
    } refusals[] = {
        {1, "nur Dienste (.service)"},
        {2, "die Unit-Datei oder ihr Programm gehört zum System"},
        {3, "die Unit-Datei oder ihr Programm gehört zum System"},
        {5, "nur Prozesse von root"},
        {6, "das Programm des Prozesses gehört zum System"},
    };
    for (const auto& r : refusals) {
        const std::string line = "abgelehnt: Eintrag " + std::to_string(r.entry) + " ";
        const size_t at = run.errors.find(line);
        ASSERT_NE(at, std::string::npos) << line << run.errors;
        EXPECT_NE(run.errors.substr(at, run.errors.find('\n', at) - at).find(r.reason),
                  std::string::npos)
            << r.reason << "\n"
            << run.errors;
    }
    size_t lines = 0;
    for (char ch : run.errors) lines += ch == '\n';
    EXPECT_EQ(lines, std::size(refusals)) << run.errors;
}

// Pages of `path` in the page cache, counted with mincore on a fresh mapping.
size_t residentPages(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return 0;
    const size_t size = size_t(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return 0;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((size + page - 1) / page);
    size_t resident = 0;
    if (::mincore(map, size, pages.data()) == 0)
        for (unsigned char p : pages) resident += p & 1;
    ::munmap(map, size);
    return resident;
}

TEST_F(Helper, TheFlushComesLastDropsTheCacheAndGivesTheStatus) {
    if (::access("/proc/sys/vm/drop_caches", W_OK) != 0)
        GTEST_SKIP() << "this machine's /proc/sys is read-only";
    // A file on disk: /tmp is a tmpfs on Debian 13, and no flush drops a tmpfs file's pages.
    brisolo::testing::TempDir dir(QStringLiteral("/var/tmp"));
    struct statfs fs {};
    ASSERT_EQ(::statfs(dir.path().toLocal8Bit().constData(), &fs), 0);
    if (fs.f_type == TMPFS_MAGIC) GTEST_SKIP() << "/var/tmp is a tmpfs here";
    const std::string file =
        dir.write("cached", QByteArray(16 << 20, 'x')).toStdString();  // 4096 pages
    // Read it through, so its pages sit in the cache as a read file's do. Another test's
    // flush (a sync, then a drop) can take them away while they are read: then once more.
    size_t before = 0;
    for (int attempt = 0; attempt < 5 && before <= 3500u; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char chunk[65536];
        while (::read(fd, chunk, sizeof chunk) > 0) {
        }
        ::close(fd);
        before = residentPages(file);
    }
    ASSERT_GT(before, 3500u);

    // A flush before the end is refused; the last one is done.
    const HelperRun run = runHelper({"flush", "unit=", "flush"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.errors.find("abgelehnt: Eintrag 1 \"flush\""), std::string::npos) << run.errors;
    EXPECT_LT(residentPages(file), before / 10);
}

TEST(HelperWithoutRoot, TheFlushFailsAndSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
    ChildProcess helper({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                         "--", BRISOLO_HELPER, "flush"});
    ASSERT_TRUE(helper.started());
    EXPECT_TRUE(brisolo::testing::exitedWith(helper.waitExit(30s), 1));
}

}  // namespace
}  // namespace brisolo::helper
