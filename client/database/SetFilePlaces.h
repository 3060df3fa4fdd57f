#pragma once

#include <QString>
#include <QStringList>

// Where record-number set files named by pages, peers and readers may lie: regular files (or
// names still free) inside the temp folder, the filters folder or the configured export folder,
// links resolved, the file's own name included; never the saved-sets database, which shares the
// filters folder, nor the program's settings file.
class SetFilePlaces final {
public:
    // The saved-sets database's name in the filters folder.
    static QString SavedSetsName() { return QStringLiteral("Filters.qfa"); }

    // The session's places: the temp and filters folders ("" for one it has not), the export
    // folders, the settings file ("" for none).
    SetFilePlaces(const QString& tempDir, const QString& filterDir,
                  const QStringList& exportFolders, const QString& iniFile);

    // The folders that the profile's export setting names: its one folder, or the folders of
    // its pairs' values (a value with a "." names a file in its folder); none for "ANY", whose
    // files the reader chooses anywhere.
    static QStringList ExportFolders(const QString& exportPath);

    // Whether `path` may be read or written as a set file; when it may not, error 20000 is
    // recorded under `source` and the result is true.
    [[nodiscard]] bool Refused(const QString& path, const QString& source) const;
    // Each item of a ";"-separated list of set files (blanks around the items ignored) alike.
    [[nodiscard]] bool ListRefused(const QString& files, const QString& source) const;
    // The full name that the reader's `name` gives in the filters folder (a relative name is
    // taken there; an absolute one must lie inside it), "" when it is refused (error 20000
    // recorded under `source`).
    [[nodiscard]] QString InFilters(const QString& name, const QString& source) const;

private:
    bool reserved(const QString& path) const;

    QStringList folders_;
    QString filterDir_;
    QStringList reserved_;
};
