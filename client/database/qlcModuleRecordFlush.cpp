#include "client/database/CatalogErrors.h"

#include <QCoreApplication>

#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleRecordInternal.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace qlcModule {

namespace {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;

const QString kFlush = QStringLiteral("qlcModule.RecordFlush");
const QString kRestore = QStringLiteral("qlcModule.RecordRestore");

// Deletes a flush's files and forgets their names, leaving the pending error as it is.
void dropBackup(qlcRecord& record) {
    record.DropTempFile(record.BackupFile);
    record.DropTempFile(record.FieldsFile);
}

}  // namespace

bool RecordFlush(qlcRecord& Record) {
    // A second flush would save the emptied sets and fields over the backup of the first: the
    // state worth restoring is the one already saved.
    if (Record.Flushed())
        return false;
    const qlcContext& context = Record.Context();
    for (QString* file : {&Record.BackupFile, &Record.FieldsFile}) {
        Record.DropTempFile(*file);
        *file = NewTempName(context, kFlush);
        if (file->isEmpty()) {
            dropBackup(Record);
            return true;
        }
    }
    if (KxRtxOle::Utility::BloomPairSave(Record.BackupFile, Record.BloSet, Record.BloSelected)) {
        PassOn(kFlush);
        dropBackup(Record);
        return true;
    }
    Record.BloSet.Free();
    Record.BloSelected.Free();
    Record.SetFlushed(true);
    Record.CloseFiles();
    if (Record.Save())
        return PassOn(kFlush);
    (void)Record.SetFieldsCount(0);
    return false;
}

bool RecordRestore(qlcRecord& Record) {
    if (Record.BackupFile.isEmpty() || Record.FieldsFile.isEmpty())
        return Fail(kRestore, 20024,
                    MessageText(Record.Context(), 20024) + QStringLiteral("\r\n") +
                        QCoreApplication::translate("qlcModule", "Non salvato."));
    if (KxRtxOle::Utility::BloomPairLoad(Record.BackupFile, Record.BloSet, Record.BloSelected))
        return PassOn(kRestore);
    if (RecordOpenFiles(Record) || Record.Load())
        return PassOn(kRestore);
    Record.SetFlushed(false);
    return false;
}

}  // namespace qlcModule
