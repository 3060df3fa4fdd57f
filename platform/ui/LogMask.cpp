#include "platform/ui/LogMask.h"

#include <QRegularExpression>

namespace LogMask {

QString MaskSecrets(const QString& text) {
    // The name may close a quote before its separator (JSON, quoted INI names). A quoted value
    // runs to its closing quote (escaped quotes inside it included); any other value runs to the
    // end of its line or tab-separated field, whatever it holds: blanks, "&", ";", ":" or "=" may
    // all be part of a password, and a secret's tail must never reach the log. A value that is
    // the mask already (a command line masked by its parser) keeps the switches after it. Only
    // blanks and tabs may surround the separator: an empty value must not take the next line.
    static const QRegularExpression setting(
        QStringLiteral(
            R"(([A-Za-z0-9_.\-]*(?:PWD|PASS|PSW|SECRET)[A-Za-z0-9_.\-]*["']?[ \t]*[=:][ \t]*))"
            R"(("(?:[^"\\\r\n]|\\.)*"?|'(?:[^'\\\r\n]|\\.)*'?|\*\*\*\*(?=[ \t]+/[A-Za-z]|[ \t]*$)|[^\r\n\t]*))"),
        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(setting))
        return text;

    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    auto it = setting.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart(2) - from);
        const QString value = m.captured(2);
        const QChar quote = value.isEmpty() ? QChar() : value.front();
        if (quote == u'"' || quote == u'\'') {
            out += quote;
            out += QLatin1String(kMasked);
            if (value.size() > 1 && value.back() == quote)
                out += quote;
        } else if (!value.isEmpty()) {
            out += QLatin1String(kMasked);
        }
        from = m.capturedEnd(2);
    }
    out += QStringView(text).mid(from);
    return out;
}

}  // namespace LogMask
