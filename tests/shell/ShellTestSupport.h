#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "platform/rtx/UtilityRegistry.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/winreg/WinRegistry.h"
#include "shell/SetupFileMod.h"

namespace ShellTest {

// One box the shell showed.
struct Box {
    QString text;
    qint32 style = 0;
    QString caption;
};

// A temporary Windows folder (with the registry under it), the boxes the shell shows, answered
// from a queue (the box's default button once the queue is empty). The search path is the
// test's own, holding only the tools its scripts use: what the machine has installed (a
// packaged QRove in /usr/bin) is no program the shell can find.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        searchPath_ = qgetenv("PATH");
        const QString tools = Path(QStringLiteral("search-path"));
        ASSERT_TRUE(QDir().mkpath(tools));
        for (const QString& tool : {QStringLiteral("sh"), QStringLiteral("sleep"),
                                    QStringLiteral("touch"), QStringLiteral("true")}) {
            const QString found = QStandardPaths::findExecutable(tool);
            ASSERT_FALSE(found.isEmpty()) << tool.toStdString();
            ASSERT_TRUE(QFile::link(found, QDir(tools).filePath(tool)));
        }
        qputenv("PATH", QFile::encodeName(tools));
        KxRtxOle::Utility::SetWindowsDir(dir_.path());
        KxRtxOle::Utility::SetRegistryRoot(QString());
        SetupFileMod::dfErrorSet(0, QString(), QString());
        SetupFileMod::SetMessageBox(
            [this](const QString& text, qint32 style, const QString& caption) {
                boxes_.append(Box{text, style, caption});
                if (!answers_.isEmpty())
                    return answers_.takeFirst();
                const bool yesNo = (style & 7) == SetupFileMod::vbYesNo ||
                                   (style & 7) == SetupFileMod::vbYesNoCancel;
                if (!yesNo)
                    return qint32(SetupFileMod::vbOK);
                return qint32((style & SetupFileMod::vbDefaultButton2) != 0 ? SetupFileMod::vbNo
                                                                            : SetupFileMod::vbYes);
            });
    }
    void TearDown() override {
        SetupFileMod::SetMessageBox({});
        KxRtxOle::Utility::SetWindowsDir(QString());
        qputenv("PATH", searchPath_);
    }

    QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    void RegistryWrite(const QString& key, const QString& name, const QVariant& data,
                       qint32 type = WinReg::REG_SZ) {
        WinReg::WinRegistry registry(KxRtxOle::Utility::RegistryRoot());
        ASSERT_EQ(registry.WriteValue(WinReg::HKEY_LOCAL_MACHINE, key,
                                      WinReg::RegistryValue{name, type, data}),
                  WinReg::Success);
    }

    // An executable shell script in the Windows folder.
    QString Script(const QString& name, const QByteArray& body) {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir_;
    QByteArray searchPath_;
    QList<Box> boxes_;
    QList<qint32> answers_;
};

}  // namespace ShellTest
