#pragma once

#include <QString>

class MainFrm;
class QObject;
struct ActionRecord;

// Starting other programs from the page actions SHELL and SHELLDOC (no wait) and SPAWN,
// SPAWN16, SPAWNDOC and SPAWNDOC16 (waiting, with the owner window disabled meanwhile).
namespace qlcModule {

// The program reference of such an action: "program@@arguments@@folder". Only the first two
// "@@" separate; with a folder part, each pair of double quotes in the arguments is widened to
// three.
struct ProgramRef {
    QString Program;
    QString Arguments;
    QString Folder;
};
[[nodiscard]] ProgramRef ProgramRefSplit(const QString& ActionArg);

// The window style of the started program: 3 maximised, else 2 minimised, else 1 normal.
[[nodiscard]] qint32 ShellWindowStyle(qint32 Flags);

// Starts the program of `Rec` (its action number says whether to wait) and reports a failed
// start in a box (style 48). The idle clock is held while the program starts or runs; after a
// waiting start the workstation lock is applied again. Always false: the action counts as done.
[[nodiscard]] bool ShellApplication(MainFrm& Frm, ActionRecord& Rec, QObject* Owner);

}  // namespace qlcModule
