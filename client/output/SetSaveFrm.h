#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <optional>

class FiltersDb;

// The set name dialog: the name and description under which the set-operations window stores
// its current set (mode 0), a stored set's new description (mode 4, the name locked), or the
// path of a set file to write (mode 1) or read (mode 2). OK accepts only an entry that its
// checks pass, so that the caller can act on it at once. A view (SetSaveFrmView, a fake in
// tests) shows it modally and forwards its events.
class SetSaveFrm final {
    Q_DECLARE_TR_FUNCTIONS(SetSaveFrm)

public:
    static constexpr qint32 kStore = 0;
    static constexpr qint32 kWriteFile = 1;
    static constexpr qint32 kReadFile = 2;
    static constexpr qint32 kEdit = 4;

    static constexpr qint32 kAccepted = 1;
    static constexpr qint32 kCancelled = 2;

    // Shows the form modally until a button hides it; true when it cannot be shown (error
    // raised).
    using View = std::function<bool(SetSaveFrm& form)>;
    // The file dialog: the caption, whether a file is read, the file types and the starting
    // folder; the chosen path, or nullopt when the reader cancelled.
    using FileDialog = std::function<std::optional<QString>(
        const QString& title, bool read, const QString& filter, const QString& folder)>;

    SetSaveFrm(View view, FileDialog fileDialog, QString filtersFolder);

    // The entry: returns 1 with the entered (trimmed) Name and Desc, or 2 leaving them as passed.
    [[nodiscard]] qint32 ShowSetFile(qint32 mode, QString& name, QString& desc, FiltersDb* db,
                                     const QString& dbName, const QString& indexName);

    // The checks of OK; true when the entry is refused (the reason already shown).
    [[nodiscard]] bool TestParms();

    // Events of the view: OK (0), Annulla (1); "S&foglia"; closing other than by the program
    // acts as Annulla and is refused (the result says so).
    void Command1Click(qint32 index);
    void CmdBrowseClick();
    bool QueryUnload(bool byProgram);

    static bool IsFileMode(qint32 mode) { return (mode & 3) != 0; }
    static QString CaptionOf(qint32 mode);
    static QString FileTypes();
    // The file types ("Name|pattern|Name|pattern") as Qt's file dialog takes them. Its
    // patterns tell letter cases apart: each pattern is offered in both cases, so that "*.QSF"
    // also finds "x.qsf".
    static QString DialogFilter(const QString& types);

    // State and controls, as the view shows them.
    qint32 Mode = 0;
    qint32 DlgResult = kCancelled;
    QString EnteredName;
    QString EnteredDesc;
    FiltersDb* Db = nullptr;
    QString DbName;
    QString IndexName;

    QString Caption;
    QString TxtName;
    bool TxtNameEnabled = true;
    QString TxtDesc;
    bool DescVisible = true;
    bool BrowseEnabled = false;
    // Which box takes the focus first: 0 name, 1 description (whole text selected), -1 neither.
    qint32 InitialFocus = 0;
    bool Visible = false;

    static constexpr qint32 kNameMax = 255;
    static constexpr qint32 kDescMax = 80;

private:
    View view_;
    FileDialog fileDialog_;
    QString filtersFolder_;
};
