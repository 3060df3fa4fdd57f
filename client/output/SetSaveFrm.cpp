/*
 * Runs a modal entry form for a name and a description, or for a file path, and hands the entry
 * back only once it has passed the checks. ShowSetFile fills the public fields from its arguments,
 * lets the view show them and blocks until the view returns. Meanwhile the view's events arrive in
 * Command1Click, CmdBrowseClick and QueryUnload, which work on the same fields. OK goes through
 * TestParms, which leaves the cleaned entry in EnteredName and EnteredDesc; ShowSetFile copies
 * these to the caller only when DlgResult is kAccepted.
 */
#include "client/output/SetSaveFrm.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "client/database/SetFilePlaces.h"
#include "client/output/FiltersDb.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

constexpr qint32 kErrEntry = 20000;
// Yes and No with the question icon, No the default; the answer Yes.
constexpr qint32 kAskYesNo = 4 + 32 + 256;
constexpr qint32 kYes = 6;

}  // namespace

SetSaveFrm::SetSaveFrm(View view, FileDialog fileDialog, QString filtersFolder)
    : view_(std::move(view)),
      fileDialog_(std::move(fileDialog)),
      filtersFolder_(std::move(filtersFolder)) {}

QString SetSaveFrm::CaptionOf(qint32 mode) {
    // The read bit is tested first, as in TestParms, so a mode with both file bits counts as
    // reading.
    if (mode & kReadFile)
        return tr("Import di un filtro da file");
    if (mode & kWriteFile)
        return tr("Export dell'insieme attuale su file");
    return tr("Salva l'insieme attuale");
}

QString SetSaveFrm::FileTypes() {
    return tr("Filtri di Sorbela") + QStringLiteral("|*.QSF|") + tr("Tutti i file") +
           QStringLiteral("|*.*");
}

// "A|*.QSF|B|*.*" becomes "A (*.QSF *.qsf);;B (*.*)": spellings that come out equal are listed
// once. A last name without a pattern is dropped.
QString SetSaveFrm::DialogFilter(const QString& types) {
    const QStringList parts = types.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            for (const QString& spelt : {pattern, pattern.toUpper(), pattern.toLower()}) {
                if (!patterns.contains(spelt))
                    patterns.append(spelt);
            }
        }
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

qint32 SetSaveFrm::ShowSetFile(qint32 mode, QString& name, QString& desc, FiltersDb* db,
                               const QString& dbName, const QString& indexName) {
    Mode = mode;
    DbName = dbName;
    IndexName = indexName;
    // Set before the view runs, so a display that ends without any button counts as cancelled.
    DlgResult = kCancelled;
    BrowseEnabled = IsFileMode(mode);
    DescVisible = !IsFileMode(mode);
    TxtName = name.left(kNameMax);
    TxtNameEnabled = (mode & kEdit) == 0;
    TxtDesc = desc.left(kDescMax);
    // Mode 0 and the file modes start in the name box, mode 4 in the description. -1 results only
    // if the edit bit is joined with a file bit, such as 5: name locked, description hidden.
    InitialFocus = TxtNameEnabled ? 0 : (DescVisible ? 1 : -1);
    Caption = CaptionOf(mode);
    Db = IsFileMode(mode) ? nullptr : db;
    Visible = true;
    const bool failed = !view_ || view_(*this);
    Visible = false;
    if (failed) {
        // A view that fails has raised its own error; only a missing view needs one raised here
        // before it is recorded and shown.
        if (!view_)
            Err::Raise(
                kErrEntry, {},
                QCoreApplication::translate("SetSaveFrm", "Impossibile mostrare la finestra."));
        DvRtxExtra::ErrorRecord(QStringLiteral("SetSaveFrm.ShowSetFile"));
        KxRtxOle::Utility::MessageBox();
        DlgResult = kCancelled;
        return DlgResult;
    }
    if (DlgResult == kAccepted) {
        name = EnteredName;
        desc = EnteredDesc;
    }
    return DlgResult;
}

bool SetSaveFrm::TestParms() {
    const QString source = QStringLiteral("SetSaveFrm.TestParms");
    // Both fields are overwritten even when the entry is then refused, so they count only after
    // kAccepted.
    EnteredName = TxtName.trimmed();
    EnteredDesc = TxtDesc.trimmed();
    const auto refuse = [&](const QString& text) {
        CatalogErrors::Fail(source, kErrEntry, text);
        KxRtxOle::Utility::MessageBox();
        return true;
    };
    const QString noFile = tr("Non è stato indicato un nome di file valido.");
    if (IsFileMode(Mode)) {
        if (EnteredName.isEmpty())
            return refuse(noFile);
        // A set file of the filters folder only: a relative name is taken there, and nothing
        // outside it, nor the saved-sets database beside the files, is read or written.
        QString full;
        {
            const KxRtxOle::Utility::ExitBlock quiet;
            full = SetFilePlaces({}, filtersFolder_, {}, {}).InFilters(EnteredName, source);
        }
        if (full.isEmpty())
            return refuse(noFile);
        // From here on the full path stands for the entry: the file tests below use it, and the
        // caller receives it in place of the name typed.
        EnteredName = full;
    }
    if (Mode & kReadFile) {
        if (KxRtxOle::Utility::FileTest(EnteredName) != KxRtxOle::Utility::FileFound)
            return refuse(tr("Il file %1 non esiste.").arg(EnteredName));
        return false;
    }
    if (Mode & kWriteFile) {
        if (KxRtxOle::Utility::FileTest(EnteredName) == KxRtxOle::Utility::FileFound) {
            const QString ask =
                tr("Il file %1 esiste già: si vuole che sia sovrascritto?").arg(EnteredName);
            // Any answer but Yes refuses the entry without a further message, and the form stays
            // open for another name.
            if (KxRtxOle::Utility::MessageBox(ask, kAskYesNo) != kYes)
                return true;
        }
        return false;
    }
    // The locked name belongs to a set already stored, so the test for a taken name below would
    // refuse it.
    if (Mode & kEdit)
        return false;
    if (EnteredName.isEmpty())
        return refuse(tr("E' necessario specificare un nome."));
    if (Db == nullptr)
        return refuse(QCoreApplication::translate(
            "SetSaveFrm", "Il database degli insiemi salvati non è aperto."));
    bool taken = false;
    // The return value reports a failed lookup, `taken` the answer; a failure also refuses the
    // entry, since the name could not be checked.
    if (Db->NameTaken(DbName, IndexName, EnteredName, taken, source)) {
        KxRtxOle::Utility::MessageBox();
        return true;
    }
    if (taken)
        return refuse(tr("Esiste già un insieme con il nome %1").arg(EnteredName));
    return false;
}

void SetSaveFrm::Command1Click(qint32 index) {
    if (index == 0) {
        // Visible stays true here, so the form remains up with the entry to correct.
        if (TestParms())
            return;
        DlgResult = kAccepted;
    } else {
        DlgResult = kCancelled;
    }
    Visible = false;
}

void SetSaveFrm::CmdBrowseClick() {
    if (!IsFileMode(Mode) || !fileDialog_)
        return;
    const std::optional<QString> chosen =
        fileDialog_(Caption, (Mode & kReadFile) != 0, FileTypes(), filtersFolder_);
    // The choice only fills the box, cut to the box's limit; it is checked when OK is pressed,
    // like a typed name.
    if (chosen)
        TxtName = chosen->left(kNameMax);
}

bool SetSaveFrm::QueryUnload(bool byProgram) {
    if (byProgram)
        return false;
    Command1Click(1);
    return true;
}
