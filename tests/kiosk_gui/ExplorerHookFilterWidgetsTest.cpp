#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

#include "client/startup/qlcGlobals.h"
#include "client/startup/views/ExplorerHookFilter.h"

namespace {

// Records the keys that reach it; ignores them unless told to take them, so they go on to the
// parent as Qt hands ignored keys on.
class KeyLog final : public QWidget {
public:
    explicit KeyLog(QWidget* parent = nullptr, bool takeKeys = false)
        : QWidget(parent), takeKeys_(takeKeys) {
        setFocusPolicy(Qt::StrongFocus);
    }
    std::vector<int> keys;
    // What the key's action does besides.
    std::function<void()> action;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        keys.push_back(e->key());
        e->setAccepted(takeKeys_);
        if (action)
            action();
    }

private:
    bool takeKeys_;
};

class ExplorerHookFilterWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(filter_.Install()); }

    KeyLog main_{nullptr, true};
    KeyLog* container_ = new KeyLog(&main_);
    KeyLog* child_ = new KeyLog(container_);
    qlcGlobals globals_;
    ExplorerHookFilter filter_{globals_, &main_, false};
};

TEST_F(ExplorerHookFilterWidgetsTest, KeyIgnoredByAChildReachesTheMainWindowOnce) {
    QTest::keyClick(child_, Qt::Key_A);
    EXPECT_EQ(child_->keys, std::vector<int>{Qt::Key_A});
    EXPECT_EQ(container_->keys, std::vector<int>{Qt::Key_A});
    EXPECT_EQ(main_.keys, std::vector<int>{Qt::Key_A});
}

TEST_F(ExplorerHookFilterWidgetsTest, SwallowedKeyReachesOnlyTheMainWindow) {
    QTest::keyClick(child_, Qt::Key_F5);
    EXPECT_TRUE(child_->keys.empty());
    EXPECT_TRUE(container_->keys.empty());
    EXPECT_EQ(main_.keys, std::vector<int>{Qt::Key_F5});
}

TEST_F(ExplorerHookFilterWidgetsTest, AnotherWindowLosesItsKeysToo) {
    KeyLog other(nullptr, true);
    QTest::keyClick(&other, Qt::Key_Escape);
    QTest::keyClick(&other, Qt::Key_B);
    EXPECT_EQ(other.keys, std::vector<int>{Qt::Key_B});
    EXPECT_EQ(main_.keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_B}));
}

TEST_F(ExplorerHookFilterWidgetsTest, KeysTheProgramSendsPass) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(child_, &press);
    EXPECT_EQ(child_->keys, std::vector<int>{Qt::Key_F5});
}

// A key's action that shows a box installs a filter of the application's while the key is being
// filtered (the box keeps the keys typed after it is answered): Qt then calls the application's
// filters again for the same key, and its action must not run again.
TEST_F(ExplorerHookFilterWidgetsTest, AFilterInstalledByAKeysActionLeavesItOneAction) {
    QObject keeper;
    main_.action = [&keeper] { qApp->installEventFilter(&keeper); };
    QTest::keyClick(child_, Qt::Key_A);
    QTest::keyClick(child_, Qt::Key_F5);
    main_.action = {};
    qApp->removeEventFilter(&keeper);
    EXPECT_EQ(main_.keys, (std::vector<int>{Qt::Key_A, Qt::Key_F5}));
    EXPECT_EQ(child_->keys, std::vector<int>{Qt::Key_A});
}

TEST_F(ExplorerHookFilterWidgetsTest, WithoutAMainWindowTheRulesStillHold) {
    KeyLog other(nullptr, true);
    ExplorerHookFilter orphan(globals_, nullptr, false);
    filter_.Remove();
    ASSERT_FALSE(orphan.Install());
    QTest::keyClick(&other, Qt::Key_F5);
    QTest::keyClick(&other, Qt::Key_B);
    EXPECT_EQ(other.keys, std::vector<int>{Qt::Key_B});
}

}  // namespace
