// Stands in for the window process: writes its arguments, one a line, to
// $STANDIN_DIR/<pid>, then waits for a signal. With "exit" as the last argument it ends
// at once instead.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* dir = std::getenv("STANDIN_DIR");
    if (dir) {
        const std::string path = std::string(dir) + "/" + std::to_string(::getpid());
        const std::string temporary = path + ".part";
        if (FILE* out = std::fopen(temporary.c_str(), "w")) {
            for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
            // Whether anything was open on the standard output: it must be the null device.
            char target[256] = {};
            const ssize_t n = ::readlink("/proc/self/fd/1", target, sizeof target - 1);
            std::fprintf(out, "stdout=%s\n", n > 0 ? target : "");
            // A session of its own has no controlling terminal: pkexec cannot prompt there.
            const bool leader = ::getsid(0) == ::getpid();
            const int tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY);
            std::fprintf(out, "session=%s\n", leader && tty < 0 ? "own" : "shared");
            if (tty >= 0) ::close(tty);
            std::fclose(out);
            std::rename(temporary.c_str(), path.c_str());
        }
    }
    if (argc > 1 && std::strcmp(argv[argc - 1], "exit") == 0) return 0;
    for (;;) ::pause();
}
