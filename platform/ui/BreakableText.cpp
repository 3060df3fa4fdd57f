#include "platform/ui/BreakableText.h"

namespace BreakableText {

namespace {

constexpr QChar kBreak(0x200B);

// A line may already break after these: blanks, dashes, and the breaks this puts in.
bool Breaks(QChar c) {
    return c.isSpace() || c == kBreak || c == u'-' || c == QChar(0x00AD);
}

bool BreaksAfter(QChar c) {
    return c == u'/' || c == u'\\' || c == u'.' || c == u'[';
}

// What must stay with the character before it: a mark, the second half of a pair, a joiner.
bool Clings(QChar c) {
    return c.isMark() || c.isLowSurrogate() || c == QChar(0x200D) ||
           (c.unicode() >= 0xFE00 && c.unicode() <= 0xFE0F);
}

}  // namespace

QString ForLabel(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype from = 0; from < text.size();) {
        if (text[from].isSpace()) {
            out.append(text[from++]);
            continue;
        }
        qsizetype to = from;
        while (to < text.size() && !text[to].isSpace())
            ++to;
        // A word that fits a line as it is keeps to itself.
        if (to - from <= kLongRun) {
            out.append(QStringView(text).mid(from, to - from));
            from = to;
            continue;
        }
        qsizetype run = 0;  // characters since the last place to break
        for (qsizetype i = from; i < to; ++i) {
            const QChar c = text[i];
            const bool last = i + 1 == to;
            const QChar next = last ? QChar() : text[i + 1];
            if (run >= kLongRun && !Breaks(c) && !Clings(c)) {
                out.append(kBreak);
                run = 0;
            }
            out.append(c);
            if (Breaks(c)) {
                run = 0;
                continue;
            }
            ++run;
            if (BreaksAfter(c) && !last && !Breaks(next) && !Clings(next)) {
                out.append(kBreak);
                run = 0;
            }
        }
        from = to;
    }
    return out;
}

}  // namespace BreakableText
