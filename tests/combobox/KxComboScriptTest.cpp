// The button pictures as a page's controls ask for them over the script channel.
#include <gtest/gtest.h>

#include <QImage>

#include "combobox/KxComboScript.h"

namespace {

ScriptCall PaintCall(QVariantList args) {
    ScriptCall call;
    call.Member = QStringLiteral("paintbutton");
    call.Args = std::move(args);
    return call;
}

TEST(KxComboScriptTest, PaintButtonAnswersAPngDataAddress) {
    KxComboScript script(QColor(240, 240, 240));
    // Index, state and height in that order, as doubles, the way script numbers arrive.
    ScriptCall call = PaintCall({1.0, 2.0, 21.0});
    ASSERT_TRUE(script.Invoke(call));
    // BadArg stays at -1 when every argument was accepted.
    EXPECT_EQ(call.BadArg, -1);
    const QString url = call.Result.toString();
    const QString prefix = QStringLiteral("data:image/png;base64,");
    // The rest of the test cuts off the prefix by its length, so it must stop here if the prefix
    // is missing.
    ASSERT_TRUE(url.startsWith(prefix));
    QImage picture;
    ASSERT_TRUE(
        picture.loadFromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG"));
    EXPECT_EQ(picture.size(), QSize(15, 21));
    // The disabled browse glyph: dark grey dots, three rows down.
    EXPECT_EQ(picture.pixel(3, 3 + 8) & 0xffffff, 0x808080u);
}

TEST(KxComboScriptTest, WhatCannotBePaintedIsABadArgument) {
    KxComboScript script(QColor(240, 240, 240));
    // Each row has one wrong value: index, state, a height too small, a height too large, and a
    // text where a number belongs.
    const QVariantList cases[] = {
        {2.0, 0.0, 21.0},
        {0.0, 3.0, 21.0},
        {0.0, 0.0, 0.0},
        {0.0, 0.0, 100000.0},
        {QStringLiteral("drop"), 0.0, 21.0},
    };
    for (const QVariantList& args : cases) {
        ScriptCall call = PaintCall(args);
        // The member is known, so Invoke still returns true; the refusal shows only in BadArg and
        // in the empty Result.
        ASSERT_TRUE(script.Invoke(call));
        EXPECT_GE(call.BadArg, 0) << args.size();
        EXPECT_FALSE(call.Result.isValid());
    }
    ScriptCall other;
    other.Member = QStringLiteral("Text");
    // False is the answer for a member this object does not have.
    EXPECT_FALSE(script.Invoke(other));
}

}  // namespace
