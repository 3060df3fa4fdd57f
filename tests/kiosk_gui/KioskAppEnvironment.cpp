#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

// The one application of the window tests, made before the first test and deleted after the
// last, so WebEngine is torn down before the process exits.
class KioskAppEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // WebEngine's sandbox cannot start as root; the program itself never sets this.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "kiosk_gui_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new KioskAppEnvironment);

}  // namespace
