/*
 * Answers a page's PaintButton call with a picture from ComboPainter, encoded as PNG in memory.
 * The member table is static and shared by all instances, so its lambda captures nothing and
 * reaches the face colour through self.
 */
#include "combobox/KxComboScript.h"

#include <QBuffer>
#include <QImage>

#include "combobox/ComboPainter.h"
#include "platform/browser/ScriptMembers.h"

bool KxComboScript::Invoke(ScriptCall& call) {
    static const ScriptMembers<KxComboScript> members{
        {"PaintButton", "nnn",
         [](KxComboScript& self, ScriptCall& c) {
             const qint32 index = c.Long(0);
             const qint32 state = c.Long(1);
             const qint32 height = c.Long(2);
             QImage picture;
             // True means the arguments were refused: BadArg becomes 0 and Result is not set.
             if (ComboPainter::PaintButton(index, state, height, self.face_, picture)) {
                 c.BadArg = 0;
                 return;
             }
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             picture.save(&buffer, "PNG");
             c.Result =
                 QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
         }},
    };
    return members.Run(*this, call);
}
