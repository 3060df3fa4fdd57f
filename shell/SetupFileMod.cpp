/*
 * Gives the shell its message boxes, last-error record, INI access and registry reading. The
 * registry functions return true on failure after filling the one shared error record, which
 * dfErrorShow then adds to its caller's text. Registry data passes through dfRegistryValueConvert,
 * which brings each type to one fixed form, and dfRegistryValueText can turn the result into text.
 * Messages go to the function set by SetMessageBox or, without one, are answered by default.
 */
#include "shell/SetupFileMod.h"

#include <QtEndian>

#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityRegistry.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/winreg/WinRegistry.h"

namespace SetupFileMod {

namespace {

// One record serves the whole program and holds just the latest error. As a local static it exists
// from its first use, whatever the order in which other statics are built.
ErrorRecord& record() {
    static ErrorRecord r;
    return r;
}

MessageBoxFn& messageBox() {
    static MessageBoxFn show;
    return show;
}

// The description of a failed registry call: what went wrong and the code, as "(DLL#" code ")".
QString registryFailure(const WinReg::WinRegistry& registry, qint32 code) {
    QString text = registry.ErrorDetail();
    if (text.isEmpty())
        text = dfApiErrorText(code);
    return text + QStringLiteral(" (DLL#") + QString::number(code) + u')';
}

// Takes off a single leading backslash: "\SOFTWARE\X" becomes "SOFTWARE\X".
QString keyPathOf(const QString& keyPath) {
    return keyPath.startsWith(u'\\') ? keyPath.mid(1) : keyPath;
}

}  // namespace

// Passing an empty function brings back the default answers of dfMsgBox.
void SetMessageBox(MessageBoxFn show) {
    messageBox() = std::move(show);
}

qint32 dfMsgBox(const QString& text, qint32 style, const QString& caption) {
    const QString title = caption.isEmpty() ? QString::fromLatin1(kTitle) : caption;
    if (messageBox())
        return messageBox()(text, style, title);
    // With no box to show, the low three bits of the style pick the set of buttons and the default
    // button is the answer: vbYesNo gives vbYes, or vbNo together with vbDefaultButton2. Other
    // sets give vbOK.
    switch (style & 7) {
        case vbYesNoCancel:
        case vbYesNo:
            return (style & vbDefaultButton2) != 0 ? vbNo : vbYes;
        default:
            return vbOK;
    }
}

// The record is replaced whole. The functions here do not clear it on success, so it says
// something only right after a reported failure.
void dfErrorSet(qint32 number, const QString& description, const QString& source) {
    record() = ErrorRecord{number, description, source};
}

const ErrorRecord& dfErrorGet() {
    return record();
}

// With the text "Errore", number 5, description "x" and source "dfRegistryRead" the result is
// "Errore", a line break and "x [5] in dfRegistryRead". An empty text adds no line break.
QString dfErrorText(const QString& text) {
    QString message = text;
    if (!message.isEmpty())
        message += QStringLiteral("\r\n");
    const ErrorRecord& r = record();
    return message + r.ErrDescription + QStringLiteral(" [") + QString::number(r.ErrNumber) +
           QStringLiteral("] in ") + r.ErrSource;
}

void dfErrorShow(const QString& text) {
    (void)dfMsgBox(dfErrorText(text), vbCritical | vbOKOnly);
}

QString dfIniRead(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& iniPath) {
    const KxRtxOle::IniStore store(iniPath);
    // A Windows profile read fills a buffer of 1024 characters, the last one its terminator.
    return dfStripNull(store.Value(section, key).value_or(defaultValue)).left(1023);
}

void dfIniWrite(const QString& section, const QString& key, const QString& value,
                const QString& iniPath) {
    KxRtxOle::IniStore store(iniPath);
    (void)store.SetValue(section, key, value);
}

QString dfWindowsDir() {
    return KxRtxOle::Utility::WindowsDir();
}

// Either slash at the end is accepted, and "/" is what gets added. An empty path stays empty, as a
// lone "/" would name the root.
QString dfAddBackslash(const QString& path) {
    if (path.isEmpty() || path.endsWith(u'/') || path.endsWith(u'\\'))
        return path;
    return path + u'/';
}

QString dfStripNull(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString dfApiErrorText(qint32 code) {
    return WinReg::WinRegistry::StatusText(code);
}

// On failure `value` keeps what it held.
bool dfRegistryRead(const QString& keyPath, const QString& valueName, QVariant& value,
                    quint32 root) {
    const WinReg::WinRegistry registry(KxRtxOle::Utility::RegistryRoot());
    WinReg::RegistryValue stored;
    const qint32 code = registry.ReadValue(root, keyPathOf(keyPath), valueName, stored, true);
    if (code != WinReg::Success) {
        dfErrorSet(kErrShell, registryFailure(registry, code), QStringLiteral("dfRegistryRead"));
        return true;
    }
    value = dfRegistryValueConvert(stored.type, stored.data);
    return false;
}

// The three lists run in parallel with a filler at index 0, so real values start at 1: two stored
// values give lists of size 3. On failure the caller's lists are left as they were.
bool dfRegistryListValues(const QString& keyPath, QStringList& names, QVariantList& values,
                          QList<qint32>& types, quint32 root) {
    const WinReg::WinRegistry registry(KxRtxOle::Utility::RegistryRoot());
    QList<WinReg::RegistryValue> stored;
    const qint32 code = registry.ListValues(root, keyPathOf(keyPath), stored, true);
    if (code != WinReg::Success) {
        dfErrorSet(kErrShell, registryFailure(registry, code),
                   QStringLiteral("SetupFileMod.dfRegistryListValues"));
        return true;
    }
    names = QStringList{QString()};
    values = QVariantList{QVariant()};
    types = QList<qint32>{0};
    for (const WinReg::RegistryValue& v : stored) {
        names.append(dfStripNull(v.name));
        values.append(dfRegistryValueConvert(v.type, v.data));
        types.append(v.type);
    }
    return false;
}

// The result's form depends on the type alone, whether the store kept raw bytes or a ready value,
// so callers can rely on it.
QVariant dfRegistryValueConvert(qint32 type, const QVariant& data) {
    // The store keeps each type in its own form; bytes stand for what it keeps raw.
    const auto bytes = [&data] {
        return data.typeId() == QMetaType::QByteArray
                   ? data.toByteArray()
                   : KxRtxOle::Utility::ToCp1252(data.toString());
    };
    // Fewer than four bytes read as 0; bytes past the fourth are ignored.
    const auto dword = [](const QByteArray& raw) {
        return raw.size() < 4 ? qint32(0) : qFromLittleEndian<qint32>(raw.constData());
    };
    switch (type) {
        case 0:
            return KxRtxOle::Utility::FromCp1252(bytes());
        case 1:
        case 2:
        case 6:
        case 8:
            return data.typeId() == QMetaType::QByteArray
                       ? dfStripNull(KxRtxOle::Utility::FromCp1252(data.toByteArray()))
                       : data.toString();
        case 3: {
            const QByteArray raw = bytes();
            // Empty data becomes one zero byte, so the caller gets at least one byte.
            return raw.isEmpty() ? QByteArray(1, '\0') : raw;
        }
        case 4:
            if (data.typeId() == QMetaType::Int || data.typeId() == QMetaType::UInt ||
                data.typeId() == QMetaType::LongLong)
                return qint32(data.toLongLong());
            return dword(bytes());
        case 5: {
            const QByteArray raw = bytes();
            if (raw.size() < 4)
                return qint32(0);
            // This type stores its highest byte first, so the four bytes are reversed for dword:
            // 00 00 01 02 becomes 02 01 00 00, which reads as 258.
            const QByteArray turned{raw.constData() + 3, 1};
            return dword(turned + raw.mid(2, 1) + raw.mid(1, 1) + raw.left(1));
        }
        case 7: {
            QStringList pieces = data.typeId() == QMetaType::QStringList
                                     ? data.toStringList()
                                     : KxRtxOle::Utility::FromCp1252(bytes()).split(QChar(0));
            // An empty text ends the list, as the double terminator does.
            const qsizetype empty = pieces.indexOf(QString());
            // "a", "b", "", "c" is cut to "a", "b".
            if (empty >= 0)
                pieces = pieces.mid(0, empty);
            return pieces;
        }
        default:
            // An unlisted type gives an invalid QVariant, which dfRegistryValueText turns into an
            // empty text.
            return {};
    }
}

// An autorun value that holds bytes or a list thus ends up with empty data on its line, and
// AutoRunList::Parse skips it.
QString dfRegistryValueText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString();
        case QMetaType::Int:
            return QString::number(value.toInt());
        default:
            // Byte arrays and lists are not commands: they join as nothing.
            return QString();
    }
}

}  // namespace SetupFileMod
