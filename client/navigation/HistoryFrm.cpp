/*
 * Settles what the history dialog answers and turns frame descriptions into list lines. A button
 * press or shutdown leaves its answer in Tag and then hides the window through the port. Describe
 * fills an Italian form for storage, and Line later recognises that form and translates it, so
 * both depend on the same table of texts.
 */
#include "client/navigation/HistoryFrm.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <iterator>

namespace {

// The descriptions the frames are given ("%1": the key, name or count they carry), in the order
// of HistoryFrm::Kind.
constexpr const char* kHistoryLines[] = {
    QT_TRANSLATE_NOOP("HistoryFrm", "Guida: %1"),
    QT_TRANSLATE_NOOP("HistoryFrm", "Richiesta aiuto da '%1'"),
    QT_TRANSLATE_NOOP("HistoryFrm", "Ricerca con più parametri"),
    QT_TRANSLATE_NOOP("HistoryFrm", "Ricerca: %1"),
    QT_TRANSLATE_NOOP("HistoryFrm", "AND fra gli elementi selezionati."),
    QT_TRANSLATE_NOOP("HistoryFrm", "OR fra gli elementi selezionati."),
    QT_TRANSLATE_NOOP("HistoryFrm", "Lista elementi per: %1"),
    QT_TRANSLATE_NOOP("HistoryFrm", "Apre notizia: %1"),
    QT_TRANSLATE_NOOP("HistoryFrm", "Estrazione elementi selezionati (%1)"),
    QT_TRANSLATE_NOOP("HistoryFrm", "Applicato il filtro %1"),
    QT_TRANSLATE_NOOP("HistoryFrm", "Notizia"),
    QT_TRANSLATE_NOOP("HistoryFrm", "Accesso"),
};

// Kind indexes the table, so a form added to one and not the other stops the build here.
static_assert(std::size(kHistoryLines) == static_cast<std::size_t>(HistoryFrm::Kind::Logon) + 1);

}  // namespace

void HistoryFrm::Command1_Click(qint32 Index) {
    if (Index == kButtonBack) {
        const qint32 index = port_.ListIndex();
        if (index < 0) {
            port_.Beep();
            return;
        }
        // The answer is the level stored with the line, not its row. It must be set before Hide,
        // which ends ShowModal.
        Tag = QString::number(port_.ItemData(index));
    } else {
        Tag.clear();
    }
    port_.Hide();
}

void HistoryFrm::ShutDown() {
    Tag.clear();
    port_.Hide();
}

QString HistoryFrm::Describe(Kind kind, const QString& carried) {
    const QString form = QString::fromUtf8(kHistoryLines[static_cast<int>(kind)]);
    return form.contains(QStringLiteral("%1")) ? form.arg(carried) : form;
}

QString HistoryFrm::Line(const QString& desc) {
    // Patterns are built once from the Italian forms: "Ricerca: %1" becomes "^Ricerca: (.*)$", so
    // "Ricerca: Dante" captures "Dante".
    static const QList<QRegularExpression> forms = [] {
        QList<QRegularExpression> made;
        for (const char* line : kHistoryLines) {
            const QStringList parts = QString::fromUtf8(line).split(QStringLiteral("%1"));
            QStringList escaped;
            for (const QString& part : parts)
                escaped.append(QRegularExpression::escape(part));
            // Without the dot option, a carried key holding a line break would not match.
            made.append(QRegularExpression(
                QStringLiteral("^") + escaped.join(QStringLiteral("(.*)")) + QStringLiteral("$"),
                QRegularExpression::DotMatchesEverythingOption));
        }
        return made;
    }();
    for (qsizetype i = 0; i < forms.size(); ++i) {
        const QRegularExpressionMatch match = forms[i].match(desc);
        if (!match.hasMatch())
            continue;
        // Translation happens at each call, so cached patterns do not fix the language.
        const QString shown = QCoreApplication::translate("HistoryFrm", kHistoryLines[i]);
        return match.lastCapturedIndex() >= 1 ? shown.arg(match.captured(1)) : shown;
    }
    return desc;
}
