// One gentle run on the real platform, printed as "stage=N" and "note=TEXT" lines, so a
// test can run it as another user.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "engine/cleaner.h"
#include "realplatform.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    brisolo::testing::RealPlatform real;
    const brisolo::Platform platform = real.platform();
    brisolo::Cleaner cleaner(platform);
    QObject::connect(&cleaner, &brisolo::Cleaner::stageChanged, &app, [&] {
        // The stopped ticker wakes from its last sleep within 200 ms and ends; leave after it.
        if (cleaner.stage() == brisolo::Cleaner::Stage::Done)
            QTimer::singleShot(400, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(30000, &app, [&] { app.exit(1); });
    QTimer::singleShot(0, &app, [&] { cleaner.start(false); });
    const int code = app.exec();
    std::printf("stage=%d\nnote=%s\n", static_cast<int>(cleaner.stage()),
                cleaner.note() ? cleaner.note()->toUtf8().constData() : "(none)");
    std::fflush(stdout);
    return code;
}
