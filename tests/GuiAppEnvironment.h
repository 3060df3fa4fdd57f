#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>

// The one application of a window-test program, made before the first test and deleted after the
// last, so WebEngine is torn down before the process exits. `beforeApp` runs first (what WebEngine
// must know before the application exists).
class GuiAppEnvironment final : public ::testing::Environment {
public:
    // `name` must outlive the program (a static array).
    explicit GuiAppEnvironment(char* name, std::function<void()> beforeApp = {})
        : beforeApp_(std::move(beforeApp)) {
        name_ = name;
    }

    void SetUp() override {
        // WebEngine's sandbox cannot start as root; the program itself never sets this.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (beforeApp_)
            beforeApp_();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char* argv[] = {name_, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override { app_.reset(); }

private:
    static inline char* name_ = nullptr;
    std::function<void()> beforeApp_;
    std::unique_ptr<QApplication> app_;
};
