#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

struct qlcGlobals;
class ShellFrm;

// What the run dialog's logic needs of its window. The Qt view implements it; tests use a fake.
class ShellFrmPort {
public:
    virtual ~ShellFrmPort() = default;

    // Shows `form` modally and returns when it is hidden or closed. Before it passes a click to
    // the form it puts the texts typed into the form's fields; after each call into the form it
    // shows the fields again (Refresh).
    virtual void ShowModal(ShellFrm& form) = 0;
    virtual void Hide() = 0;
    // Puts the form's fields and program list into the widgets.
    virtual void Refresh(const ShellFrm& form) = 0;
    // The open-file dialog "Esegui"; the full path chosen, empty after a cancel.
    virtual QString BrowseProgram() = 0;
};

// The run dialog "Esegui": program, arguments, folder and verb, with the last five distinct
// runs in the INI section QROVE under RunApp1 (newest) to RunApp5. An entry is
// "program@@arguments@@folder@@verb position". The history keeps no arguments, which may hold
// passwords, and keeps the texts as typed (paths are case-sensitive here); entries compare
// without case. An entry edited by hand without its separators reads as a program alone.
class ShellFrm final {
public:
    static constexpr qint32 kPlaces = 5;
    static constexpr qint32 kButtonRun = 0;
    static constexpr qint32 kButtonCancel = 1;
    static constexpr const char* kSection = "QROVE";
    static constexpr const char* kKeyPrefix = "RunApp";

    ShellFrm(qlcGlobals& globals, ShellFrmPort& port);

    // The verbs of lstAction, by position: "open", "print", "browse".
    static const QStringList& Verbs();
    // The history entry of one run.
    static QString HistoryEntry(const QString& Program, const QString& Folder, qint32 Verb);

    // Reads the history and fills the program list. True on failure (shown, the dialog stays).
    bool Form_Load();
    // The program list's item `Index` (from 0) fills the other fields from its entry.
    void cmbExeName_Click(qint32 Index);
    // The open-file dialog: the program, and its folder as working folder.
    void cmdBrowse_Click();
    // Run: the history gets the entry unless it holds it already, the confirmation mark is set
    // and the dialog hides. Cancel only hides. True when the history could not be written
    // (shown, the dialog stays open).
    bool Command1_Click(qint32 Index);

    // Fields of the dialog.
    QString ExeName;
    QString Parms;
    QString Path;
    qint32 Action = 0;  // position in Verbs()
    // "*" once the run button was pressed.
    QString Tag;
    // Places 1 to 5 (index 0 to 4); "" is a free place.
    std::array<QString, kPlaces> RunHistory;
    // The program list: the program part of each used place, and that place's index.
    QStringList ProgramList;
    QList<qint32> ProgramPlaces;

private:
    qlcGlobals& globals_;
    ShellFrmPort& port_;
};
