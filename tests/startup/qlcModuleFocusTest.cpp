/*
 * Checks how keyboard focus and the hook flags move together when the frame is disabled and
 * enabled again. FocusSet asks a control for the focus and remembers it in globals;
 * FrameEnable(false) raises both flags, and FrameEnable(true) clears them and returns the focus to
 * the remembered control or to the frame. Small QObjects that count focus requests replace real
 * widgets. The last tests cover the flags alone, as a number and as nested scopes.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleFocus.h"
#include "client/startup/qlcModuleHook.h"

namespace {

// Stands in for a widget: counts focus requests.
class FocusTarget final : public QObject {
    Q_OBJECT
public:
    int focusCalls = 0;
public Q_SLOTS:
    // Being a slot, it can be called by name through the meta-object, which a caller holding a
    // plain QObject pointer needs.
    void setFocus() { ++focusCalls; }
};

TEST(qlcModuleFocusTest, FocusSetAsksAndRemembers) {
    qlcGlobals globals;
    FocusTarget control;
    qlcModule::FocusSet(globals, &control);
    EXPECT_EQ(control.focusCalls, 1);
    EXPECT_EQ(globals.FocusControl.data(), &control);
}

TEST(qlcModuleFocusTest, ControlThatCannotTakeTheFocusIsStillRemembered) {
    qlcGlobals globals;
    QObject plain;
    // A bare QObject has no setFocus, yet the call must pass and the control must still be
    // recorded.
    qlcModule::FocusSet(globals, &plain);
    EXPECT_EQ(globals.FocusControl.data(), &plain);
    // Null is accepted and forgets the remembered control.
    qlcModule::FocusSet(globals, nullptr);
    EXPECT_EQ(globals.FocusControl.data(), nullptr);
}

TEST(qlcModuleFocusTest, FrameEnableRoundTripClearsTheHookFlags) {
    // Each round starts from another flag state. Enabling ends with both flags off whatever they
    // were: a start of 3 goes 3, 3, 0 and does not come back to 3.
    for (const qint32 before : {0, 1, 2, 3}) {
        qlcGlobals globals;
        QObject frame;
        FocusTarget control;
        globals.Frame = &frame;
        qlcModule::FocusSet(globals, &control);
        qlcModule::HookFlagsSet(globals, before);

        EXPECT_EQ(qlcModule::FrameEnable(globals, false), 0);
        EXPECT_FALSE(frame.property("enabled").toBool());
        EXPECT_EQ(qlcModule::HookFlagsGet(globals), 3);

        EXPECT_EQ(qlcModule::FrameEnable(globals, true), 0);
        EXPECT_TRUE(frame.property("enabled").toBool());
        EXPECT_FALSE(globals.HookBusy);
        EXPECT_FALSE(globals.HookPassAll);
        // One request comes from FocusSet and one from enabling the frame; disabling adds none.
        EXPECT_EQ(control.focusCalls, 2);
    }
}

// Stands in for a widget that shows or not, takes input or not.
class ShownTarget final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(bool enabled MEMBER enabled)
public:
    // Declared as properties, visible and enabled can be read through a QObject pointer.
    // FocusTarget above declares neither and still gets the focus back, so a missing property does
    // not count as hidden or disabled.
    bool visible = true;
    bool enabled = true;
    int focusCalls = 0;
public Q_SLOTS:
    void setFocus() { ++focusCalls; }
};

// The frame enabled again gives the keyboard back to the control it remembers; when that control
// cannot hold it (hidden under another view, disabled, gone, never one), what the frame shows
// takes it, and the control stays remembered.
TEST(qlcModuleFocusTest, FrameEnableGivesTheKeyboardToTheFrameWhenTheControlCannotTakeIt) {
    const struct {
        const char* name;
        bool control;
        bool visible;
        bool enabled;
        bool gone;
        // How often the frame itself is expected to be asked for the focus once it is enabled
        // again.
        int frameFocus;
    } cases[] = {
        {"shown", true, true, true, false, 0},     {"hidden", true, false, true, false, 1},
        {"disabled", true, true, false, false, 1}, {"gone", true, true, true, true, 1},
        {"none", false, true, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qlcGlobals globals;
        QObject frame;
        globals.Frame = &frame;
        int frameFocus = 0;
        globals.FocusFrame = [&frameFocus] { ++frameFocus; };
        auto control = std::make_unique<ShownTarget>();
        control->visible = c.visible;
        control->enabled = c.enabled;
        if (c.control)
            qlcModule::FocusSet(globals, control.get());
        // The control is destroyed after it was remembered, so globals has to notice the deletion
        // by itself; a plain pointer would dangle here.
        if (c.gone)
            control.reset();
        EXPECT_EQ(qlcModule::FrameEnable(globals, false), 0);
        // Disabling must not move the focus to the frame; that happens on enabling alone.
        EXPECT_EQ(frameFocus, 0);
        EXPECT_EQ(qlcModule::FrameEnable(globals, true), 0);
        EXPECT_EQ(frameFocus, c.frameFocus);
        if (control != nullptr) {
            // The count is 2 for a hidden or disabled control as well: it is asked again on
            // enabling, and the frame is asked in addition, not instead.
            EXPECT_EQ(control->focusCalls, c.control ? 2 : 0);
            EXPECT_EQ(globals.FocusControl.data(), c.control ? control.get() : nullptr);
        }
    }
}

TEST(qlcModuleFocusTest, FrameEnableWithoutFrameOrControl) {
    qlcGlobals globals;
    EXPECT_EQ(qlcModule::FrameEnable(globals, false), 0);
    EXPECT_EQ(qlcModule::FrameEnable(globals, true), 0);
    // With no frame set, both calls return 0 and the flags end at 0.
    EXPECT_EQ(qlcModule::HookFlagsGet(globals), 0);
}

TEST(qlcModuleHookTest, FlagValues) {
    qlcGlobals globals;
    const struct {
        qint32 value;
        bool busy;
        bool passAll;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    // The number is a sum of bits, 1 for HookBusy and 2 for HookPassAll, and reading it back must
    // give the same number.
    for (const auto& c : cases) {
        qlcModule::HookFlagsSet(globals, c.value);
        EXPECT_EQ(globals.HookBusy, c.busy) << c.value;
        EXPECT_EQ(globals.HookPassAll, c.passAll) << c.value;
        EXPECT_EQ(qlcModule::HookFlagsGet(globals), c.value);
    }
}

TEST(qlcModuleHookTest, NestedScopesRestoreTheOuterState) {
    qlcGlobals globals;
    qlcModule::HookFlagsSet(globals, 1);
    {
        // Without a value the scope sets 3. It must be a named variable, since an unnamed one
        // would end, and restore the flags, on the same line.
        const qlcModule::HookFlagsScope outer(globals);
        EXPECT_EQ(qlcModule::HookFlagsGet(globals), 3);
        {
            // The value replaces the flags instead of adding to them, so 3 becomes 2. Leaving the
            // block returns to 3, the state this scope found, and not to the 1 from before the
            // outer one.
            const qlcModule::HookFlagsScope inner(globals, 2);
            EXPECT_EQ(qlcModule::HookFlagsGet(globals), 2);
        }
        EXPECT_EQ(qlcModule::HookFlagsGet(globals), 3);
    }
    EXPECT_EQ(qlcModule::HookFlagsGet(globals), 1);
}

}  // namespace

#include "qlcModuleFocusTest.moc"
