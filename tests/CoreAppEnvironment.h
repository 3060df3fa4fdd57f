#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

// The application object of a test program without windows (sockets, processes, timers and the
// script engine want one; GoogleTest's main makes none). Made before the first test unless one
// exists, and gone before the program's exit handlers run: Qt's own statics do not outlive them.
class CoreAppEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr)
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

    // Adds one to the test program; call it once, from one test file.
    static ::testing::Environment* Add() {
        return ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);
    }

private:
    int argc_ = 1;
    char name_[6] = "tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};
