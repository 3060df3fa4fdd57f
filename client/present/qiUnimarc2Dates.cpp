/*
 * Turns the coded publication date of a record, a type letter followed by two four-character
 * dates, into display text. PubDateFormat cuts the text by position, passes both dates through
 * Normalised and lets the letter choose how they are joined. No state is kept between calls.
 */
#include "client/present/qiUnimarc2Dates.h"

namespace qiUnimarc2 {

namespace {

const QString kBlankDate = QStringLiteral("    ");

// A date of four blanks stays so; "9999" is no date; else unknown digits may be marked.
QString Normalised(const QString& date, bool markUnknown) {
    if (date == kBlankDate)
        return date;
    if (date == QLatin1String("9999"))
        return kBlankDate;
    if (!markUnknown)
        return date;
    QString marked = date;
    marked.replace(u' ', u'?');
    return marked;
}

}  // namespace

QString PubDateFormat(const QString& DateText, bool MarkUnknown) {
    const QChar code = DateText.isEmpty() ? QChar(u' ') : DateText[0].toUpper();
    // mid() yields an empty string when the text is too short, so an empty date means "not given",
    // while four blanks mean "unknown" and are still shown.
    const QString d1 = Normalised(DateText.mid(1, 4), MarkUnknown);
    const QString d2 = Normalised(DateText.mid(5, 4), MarkUnknown);
    QString text;
    switch (code.unicode()) {
        case u'A':
            return d1 + QStringLiteral("-    ");
        case u'D':
            return d1;
        case u'E':
            text = d1;
            if (!d2.isEmpty()) {
                if (!text.isEmpty())
                    text += u' ';
                text += u'(' + d2 + u')';
            }
            return text;
        case u'F':
            text = d1;
            // With both dates present, "f19701975" gives "?(1970-1975)" when marking and
            // "1970-1975" otherwise.
            if (MarkUnknown && !text.isEmpty())
                text.prepend(QStringLiteral("?("));
            if (!d2.isEmpty()) {
                if (!text.isEmpty())
                    text += u'-';
                text += d2;
            }
            if (MarkUnknown && !text.isEmpty())
                text += u')';
            return text;
        case u'H':
            text = d1;
            if (!d2.isEmpty()) {
                if (!text.isEmpty())
                    text += u' ';
                text += QStringLiteral("©") + d2;
            }
            return text;
        case u'I':
            text = d1.isEmpty() ? d1 : u'P' + d1;
            if (!d2.isEmpty()) {
                if (!text.isEmpty())
                    text += u' ';
                text += u'R' + d2;
            }
            return text;
        case u'J':
            text = d1;
            // The second date holds month and day here: "j19990415" gives "1999/04/15".
            if (!d2.isEmpty())
                text += u'/' + d2.left(2) + u'/' + d2.mid(2, 2);
            return text;
        default:
            // With marking, "b19809999" gives "1980-?", because Normalised has already turned
            // "9999" into blanks.
            return d1 + u'-' + (MarkUnknown && d2 == kBlankDate ? QStringLiteral("?") : d2);
    }
}

}  // namespace qiUnimarc2
