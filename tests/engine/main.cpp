#include <gtest/gtest.h>

#include <QCoreApplication>

// QCoro's timers and the privileged step's future need an application object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
