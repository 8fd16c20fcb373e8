#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

// One QApplication for every window test, on the offscreen platform unless told otherwise,
// with a configuration home of its own so no test touches the user's settings.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // Qt warns on every start where the session has no runtime folder; the tests get a private
    // one of their own (mode 0700, as the platform's is).
    QTemporaryDir runtimeHome;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeHome.isValid())
        qputenv("XDG_RUNTIME_DIR", runtimeHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pellan"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    return RUN_ALL_TESTS();
}
