/*
 * Keeps a short run history in the settings and uses it to fill the dialog's fields. Form_Load
 * must come first: it reads the places into RunHistory and builds ProgramList and ProgramPlaces,
 * which cmbExeName_Click needs to get from a list item back to its place. Command1_Click composes
 * an entry from the fields, stores it when it is new, and leaves the mark in Tag by which the
 * caller tells a run from a cancel. Starting the program is not done here.
 */
#include "client/mainwindow/ShellFrm.h"

#include <QCoreApplication>
#include <algorithm>

#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilitySettings.h"

namespace {

const QString kSeparator = QStringLiteral("@@");

QString Key(qint32 place) {
    return QLatin1String(ShellFrm::kKeyPrefix) + QString::number(place);
}

// Shows the pending error under `source`; the dialog stays open.
void Report(qlcGlobals& globals, const char* source) {
    DvRtxExtra::ErrorRecord(QLatin1String(source));
    (void)qlcModule::DispError(globals, {}, RunTime::BoxExclamation);
}

}  // namespace

ShellFrm::ShellFrm(qlcGlobals& globals, ShellFrmPort& port) : globals_(globals), port_(port) {}

const QStringList& ShellFrm::Verbs() {
    static const QStringList verbs = {QStringLiteral("open"), QStringLiteral("print"),
                                      QStringLiteral("browse")};
    return verbs;
}

// Program "/usr/bin/vi", folder "/usr/bin" and verb 1 give "/usr/bin/vi@@@@/usr/bin@@1"; the
// doubled separator keeps folder and verb at parts 2 and 3 for cmbExeName_Click.
QString ShellFrm::HistoryEntry(const QString& Program, const QString& Folder, qint32 Verb) {
    // The arguments' place stays, empty: what was typed there is not kept.
    return Program + kSeparator + kSeparator + Folder + kSeparator + QString::number(Verb);
}

bool ShellFrm::Form_Load() {
    // A mark left by an earlier run would make a later cancel look confirmed.
    Tag.clear();
    Action = 0;
    ProgramList.clear();
    ProgramPlaces.clear();
    if (globals_.Settings == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, QStringLiteral("ShellFrm.Load"),
                   QCoreApplication::translate("ShellFrm", "Manca l'archivio delle impostazioni."));
        Report(globals_, "ShellFrm.Load");
        return true;
    }
    for (qint32 place = 1; place <= kPlaces; ++place) {
        const QString entry = KxRtxOle::Utility::GetSetting(QLatin1String(kSection), Key(place), {},
                                                            *globals_.Settings);
        RunHistory[static_cast<size_t>(place - 1)] = entry;
        if (entry.isEmpty())
            continue;
        // With only places 1 and 3 used, ProgramPlaces becomes {0, 2}, so list item 1 leads to
        // RunHistory[2].
        ProgramList.append(entry.section(kSeparator, 0, 0));
        ProgramPlaces.append(place - 1);
    }
    return false;
}

void ShellFrm::cmbExeName_Click(qint32 Index) {
    // A list with free places between used ones still maps each item to its own place.
    if (Index < 0 || Index >= ProgramPlaces.size())
        return;
    const QStringList parts =
        RunHistory[static_cast<size_t>(ProgramPlaces.at(Index))].split(kSeparator);
    // value() gives an empty string for a part that is absent, so a short entry clears the
    // remaining fields instead of reading past the list.
    ExeName = parts.value(0);
    Parms = parts.value(1);
    Path = parts.value(2);
    bool ok = false;
    const qint32 verb = parts.value(3).trimmed().toInt(&ok);
    // Text that is no number, or a position outside Verbs(), falls back to 0, "open": "2" stays 2,
    // "3" becomes 0.
    Action = ok && verb >= 0 && verb < Verbs().size() ? verb : 0;
}

void ShellFrm::cmdBrowse_Click() {
    const QString chosen = port_.BrowseProgram();
    if (chosen.isEmpty())
        return;
    ExeName = chosen;
    const qsizetype slash = std::max(chosen.lastIndexOf(u'/'), chosen.lastIndexOf(u'\\'));
    Path = slash < 0 ? chosen : chosen.left(slash);
}

bool ShellFrm::Command1_Click(qint32 Index) {
    if (Index != kButtonRun) {
        port_.Hide();
        return false;
    }
    const QString entry = HistoryEntry(ExeName, Path, Action);
    bool known = false;
    // The arguments are not part of the entry, so runs that differ only in them count as the same.
    for (const QString& place : RunHistory)
        known = known || place.compare(entry, Qt::CaseInsensitive) == 0;
    if (!known) {
        // The new entry first, then the used places in order: the file never has gaps, and a
        // free place does not push out an entry that still fits.
        std::array<QString, kPlaces> packed;
        packed[0] = entry;
        size_t used = 1;
        // With places A, free, B, free, free, a new N gives N, A, B, free, free. When all five are
        // used, the last one drops out.
        for (const QString& place : RunHistory)
            if (!place.isEmpty() && used < packed.size())
                packed[used++] = place;
        RunHistory = packed;
        if (globals_.Settings == nullptr) {
            Err::Raise(
                RunTime::ErrObjectNotSet, QStringLiteral("ShellFrm.Command1"),
                QCoreApplication::translate("ShellFrm", "Manca l'archivio delle impostazioni."));
            Report(globals_, "ShellFrm.Command1");
            return true;
        }
        // All places are written, free ones included, because packing may have moved any of them.
        for (qint32 place = 1; place <= kPlaces; ++place) {
            if (KxRtxOle::Utility::SaveSetting(QLatin1String(kSection), Key(place),
                                               RunHistory[static_cast<size_t>(place - 1)],
                                               *globals_.Settings)) {
                Report(globals_, "ShellFrm.Command1");
                return true;
            }
        }
    }
    // Set before Hide, which lets the modal show return to a caller that reads it.
    Tag = QStringLiteral("*");
    port_.Hide();
    return false;
}
