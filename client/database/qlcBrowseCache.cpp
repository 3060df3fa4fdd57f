/*
 * Stores and finds rows by the decimal text of their key number, so a number can have one row;
 * failures are recorded and come back as true.
 */
#include "client/database/qlcBrowseCache.h"

#include "client/database/CatalogErrors.h"

bool qlcBrowseCache::RowAdd(const QByteArray& Value, qint32 KeyNo, qint32 Occs) {
    if (Rows.Add(qlcBrowseCacheItem{Value, KeyNo, Occs}, QString::number(KeyNo)))
        return CatalogErrors::FailLibrary(QStringLiteral("qlcBrowseCache.RowAdd"));
    return false;
}

bool qlcBrowseCache::RowGet(qint32& KeyNo, QByteArray& Value, qint32& Occs) const {
    const qlcBrowseCacheItem* row = Rows.Item(QString::number(KeyNo));
    if (row == nullptr)
        return CatalogErrors::FailLibrary(QStringLiteral("qlcBrowseCache.RowGet"));
    Value = row->Value;
    // Rows is open to its users, so KeyNo may have been changed since RowAdd filed the row; the
    // caller gets the row's number.
    KeyNo = row->KeyNo;
    Occs = row->Occs;
    return false;
}

bool qlcBrowseCache::RowGet(qint32& KeyNo, QByteArray& Value) const {
    qint32 occs = 0;
    return RowGet(KeyNo, Value, occs);
}
