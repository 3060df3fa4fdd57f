#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "client/app/QRoveProgram.h"

// The QApplication of a test program that runs QRove itself, made after the dvq scheme is
// registered, with the user's folders moved into a temporary one. `name` must outlive the
// program (a static array).
class QRoveAppEnvironment final : public ::testing::Environment {
public:
    explicit QRoveAppEnvironment(char* name) : name_(name) {}

    void SetUp() override {
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_->filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_->filePath(QStringLiteral("config"))));
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QRoveProgram::BeforeApplication();
        static int argc = 1;
        static char* argv[] = {name_, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        app_.reset();
        home_.reset();
    }

private:
    char* name_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QApplication> app_;
};
