#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <memory>

#include "client/startup/qlcGlobals.h"
#include "client/startup/views/MDIFrmView.h"
#include "platform/ui/widgets/ProgramWindows.h"

namespace {

// Notes the name of every window that gets a close event.
class CloseLog final : public QObject {
public:
    QStringList closed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            closed.append(watched->objectName());
        return false;
    }
};

}  // namespace

// The frame's unload takes the program's other windows down last-opened first, the hidden ones
// (loaded, not on screen) in their turn too.
TEST(ProgramWindowsTest, FrameUnloadClosesTheWindowsLastOpenedFirst) {
    qlcGlobals globals;
    auto frame = std::make_unique<MDIFrmView>(globals, QString(), nullptr);
    frame->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // Windows an earlier test left loaded go too, after these.
    const qint32 before = frame->WindowCount();

    CloseLog log;
    std::vector<std::unique_ptr<QWidget>> windows;
    const Qt::WindowType types[] = {Qt::Dialog, Qt::Window, Qt::Tool,
                                    Qt::Dialog, Qt::Window, Qt::Dialog};
    QStringList opened;
    for (const Qt::WindowType type : types) {
        auto window =
            type == Qt::Dialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        window->setWindowFlags(type);
        window->setObjectName(QStringLiteral("w%1").arg(windows.size() + 1));
        window->installEventFilter(&log);
        window->resize(120, 80);
        window->show();
        opened.prepend(window->objectName());
        windows.push_back(std::move(window));
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.back().get()));
    windows[1]->hide();
    windows[3]->hide();
    // A window shown again keeps its place.
    windows[0]->hide();
    windows[0]->show();
    QApplication::processEvents();
    ASSERT_EQ(frame->WindowCount(), before + 6);

    frame->Unload();
    EXPECT_EQ(log.closed, opened);
    EXPECT_EQ(frame->WindowCount(), 0);
    for (const auto& window : windows)
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    frame.reset();
}

// A window that is destroyed leaves the list; one docked into another is no window of its own;
// a hidden window that belongs to another is its owner's to unload.
TEST(ProgramWindowsTest, DestroyedAndDockedWindowsLeaveTheList) {
    ProgramWindows& list = ProgramWindows::Instance();
    const qsizetype before = list.Windows().size();
    {
        QWidget owner;
        owner.show();
        QDialog owned(&owner);
        owned.show();
        EXPECT_EQ(list.Windows().size(), before + 2);
        owned.hide();
        EXPECT_EQ(list.Windows().size(), before + 1);
        EXPECT_EQ(list.Windows().constLast(), &owner);
    }
    auto kept = std::make_unique<QWidget>();
    kept->show();
    {
        QDialog gone;
        gone.show();
        EXPECT_EQ(list.Windows().size(), before + 2);
        EXPECT_EQ(list.Windows().constLast(), &gone);
    }
    EXPECT_EQ(list.Windows().size(), before + 1);
    EXPECT_EQ(list.Windows().constLast(), kept.get());
    QWidget host;
    kept->setParent(&host);
    EXPECT_EQ(list.Windows().size(), before);
    EXPECT_FALSE(list.Windows().contains(kept.get()));
    (void)kept.release();  // the host owns it now
}
