/*
 * Finds the folder and file where settings live, points an IniStore at them and converts the
 * stored text to numbers and truth values. IniOpen comes first, since it gives the store its file
 * name; reading, saving and deleting then go through that store. Mind the two return conventions:
 * opening, saving and deleting return true on failure and leave a pending error, while TextToLong
 * and TextToBoolean return true on success and record nothing. The Windows folder is shared state
 * behind a mutex.
 */
#include "platform/rtx/UtilitySettings.h"

#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>

#include "platform/rtx/ProgramFolders.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace KxRtxOle::Utility {
namespace {

constexpr qint32 kErrSettingsArgument = 5;

struct WindowsFolder {
    QMutex mutex;
    QString path;
};

WindowsFolder& windowsFolder() {
    static WindowsFolder folder;
    return folder;
}

void settingsFail(qint32 number, const char* procedure, const QString& description) {
    ErrorArgs e;
    e.number = number;
    e.source = QStringLiteral("KxRtxOle.Utility.") + QLatin1String(procedure);
    e.description = description;
    ErrorPush(e);
}

// For a failure the store has already reported: adds a record that names the procedure here and
// leaves number and description at their defaults.
void passOn(const char* procedure) {
    ErrorArgs e;
    e.source = QStringLiteral("KxRtxOle.Utility.") + QLatin1String(procedure);
    e.flags = 4;
    ErrorPush(e);
}

}  // namespace

void SetWindowsDir(const QString& folder) {
    QMutexLocker lock(&windowsFolder().mutex);
    QString path = folder;
    path.replace(u'\\', u'/');
    // "D:\Conf\\" is kept as "D:/Conf", so callers can append "/" and a name. The size check keeps
    // a lone "/" from shrinking to an empty path, which would select the default folder.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    windowsFolder().path = path;
}

QString WindowsDir() {
    QMutexLocker lock(&windowsFolder().mutex);
    // An empty path stands for "not configured", so SetWindowsDir with an empty string brings the
    // default back.
    if (windowsFolder().path.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/QRove");
    return windowsFolder().path;
}

QString ProgramIniFile(const QString& baseFolder) {
    // Both folders are cleaned before comparing, so a trailing slash or a ".." in one spelling
    // does not make them differ.
    const QString base = QDir::cleanPath(PathConvert(baseFolder));
    if (!base.isEmpty() && base == QDir::cleanPath(UserFolder()))
        return WindowsDir() + u'/' + QLatin1String(kProgramIniName);
    return AddBackslash(baseFolder) + QLatin1String(kProgramIniName);
}

bool IniOpen(IniStore& store, const QString& file, qint32 kind) {
    if (file.isEmpty() || (kind != 0 && kind != 1)) {
        // The two-argument arg replaces both markers in one pass, so a "%2" within the file name
        // is not taken for the kind.
        settingsFail(
            kErrSettingsArgument, "IniOpen",
            QCoreApplication::translate(
                "UtilitySettings", "Apertura del file di impostazioni \"%1\" (tipo %2) non valida")
                .arg(file, QString::number(kind)));
        return true;
    }
    if (kind == 0) {
        store.SetFileName(file);
        return false;
    }
    const QString folder = WindowsDir();
    QDir().mkpath(folder);  // a folder we could not make fails at the first write, by name
    store.SetFileName(folder + u'/' + file);
    return false;
}

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue,
                   const IniStore& store) {
    return store.Value(section, key).value_or(defaultValue);
}

bool SaveSetting(const QString& section, const QString& key, const QString& value,
                 IniStore& store) {
    if (store.SetValue(section, key, value)) {
        passOn("SaveSetting");
        return true;
    }
    return false;
}

bool DeleteSetting(const QString& section, const QString& key, IniStore& store) {
    // The key is trimmed for this test, so a key of blanks alone also removes the whole section.
    const bool failed =
        key.trimmed().isEmpty() ? store.RemoveSection(section) : store.RemoveKey(section, key);
    if (failed)
        passOn("DeleteSetting");
    return failed;
}

// Writes the value only on success. " 2.5 " gives 2 and "3.5" gives 4.
bool TextToLong(const QString& text, qint32& value) {
    const QString t = text.trimmed();
    bool ok = false;
    // Plain integers are taken exactly here; text such as "12.7" or "1e3", and integers too large
    // for 32 bits, go on to the double below.
    const qint32 whole = t.toInt(&ok);
    if (ok) {
        value = whole;
        return true;
    }
    const double number = t.toDouble(&ok);
    // The bounds are uneven because halves round to even: -2147483648.5 becomes -2147483648, which
    // fits, while 2147483647.5 would become 2147483648, one too many for the cast.
    if (!ok || !std::isfinite(number) || number < -2147483648.5 || number >= 2147483647.5)
        return false;
    // Halves go to the even neighbour, as the settings' writer's conversions did.
    value = static_cast<qint32>(std::nearbyint(number));
    return true;
}

bool TextToBoolean(const QString& text, bool& value) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    bool ok = false;
    const double number = t.toDouble(&ok);
    // NaN compares unequal to 0 and would otherwise read as true. Infinity is let through and does
    // read as true.
    if (!ok || std::isnan(number))
        return false;
    // Any nonzero number counts as true, so "-1" and "0.5" do, while "0.0" is false.
    value = number != 0;
    return true;
}

}  // namespace KxRtxOle::Utility
