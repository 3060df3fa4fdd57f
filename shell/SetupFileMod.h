#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// The kiosk shell's services: its one error record and the box that shows it, INI files, the
// Windows folder, path helpers, registry reads and starting programs. The shell has one thread;
// the error record is plain program state, replaced by every recording. Failure flags are true
// on failure, with the error in the record; nothing here shows an error but dfErrorShow.
namespace SetupFileMod {

// The number of every error the shell raises itself.
constexpr qint32 kErrShell = 20000;
// The caption of boxes that have none of their own.
inline constexpr char kTitle[] = "QRSHELL";

// Message box styles and answers, numbered as the Windows message box's.
enum BoxStyle : qint32 {
    vbOKOnly = 0,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbDefaultButton2 = 256,
    vbMsgBoxSetForeground = 0x10000,
};
enum BoxAnswer : qint32 { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// Shows a box and answers the button pressed. The window layer installs the real one; without
// one a box answers its default button (the second when vbDefaultButton2 is set).
using MessageBoxFn =
    std::function<qint32(const QString& text, qint32 style, const QString& caption)>;
void SetMessageBox(MessageBoxFn show);
qint32 dfMsgBox(const QString& text, qint32 style, const QString& caption = QString());

struct ErrorRecord {
    qint32 ErrNumber = 0;
    QString ErrDescription;
    QString ErrSource;
};

void dfErrorSet(qint32 number, const QString& description, const QString& source);
const ErrorRecord& dfErrorGet();
// The text dfErrorShow shows: the text and a line break when it is not empty, then the
// description, " [", the number, "] in " and the source.
QString dfErrorText(const QString& text);
// Shows the error record under the text in a critical box; never fails.
void dfErrorShow(const QString& text);

// Windows private-profile reads: a missing file, section or key gives the default, a key with
// nothing after "=" the empty text. Writes report nothing.
QString dfIniRead(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& iniPath);
void dfIniWrite(const QString& section, const QString& key, const QString& value,
                const QString& iniPath);
// The Windows folder: the configured system folder (KxRtxOle::Utility::WindowsDir).
QString dfWindowsDir();
// The path with a folder separator appended when it is not empty and lacks one ("\" and "/"
// both count); an empty path stays empty.
QString dfAddBackslash(const QString& path);
QString dfStripNull(const QString& text);
// The system's text for a registry code.
QString dfApiErrorText(qint32 code);

// Registry reads under the configured registry folder. They read only registry files that no
// one but their owner may change: what they give decides which programs the shell runs.
[[nodiscard]] bool dfRegistryRead(const QString& keyPath, const QString& valueName, QVariant& value,
                                  quint32 root);
// Names, values and types of all values of a key: element 0 of each is empty, the values are
// elements 1..n in the registry's order. On failure the lists keep what they held.
[[nodiscard]] bool dfRegistryListValues(const QString& keyPath, QStringList& names,
                                        QVariantList& values, QList<qint32>& types, quint32 root);
// A stored value as the shell keeps it: a text (QString), a 32-bit integer, a byte array, a list
// of texts (cut at its first empty text) or empty (an invalid QVariant).
QVariant dfRegistryValueConvert(qint32 type, const QVariant& data);
// A value joined into a text: a text as it is, an integer as its decimal digits; empty, byte
// arrays and lists of texts give the empty text.
QString dfRegistryValueText(const QVariant& value);

// The folder in which a relative program path or working folder is taken: the shell's own
// program folder unless set (empty: back to it). Never the working folder, which may be anyone's.
void SetProgramFolder(const QString& folder);
QString ProgramFolder();

// Starts a program: the command line names the file, in double quotes when parameters follow it
// there (they go after `parameters`). Parameters are split into arguments as a command line is
// (quotes group, nothing else is interpreted) and never pass through a command interpreter.
// Unless `noWait`, waits for the program to end while the shell's windows keep working; the
// program's exit code is not looked at.
[[nodiscard]] bool dfSpawn(const QString& commandLine, const QString& parameters = QString(),
                           const QString& folder = QString(), bool noWait = false);

}  // namespace SetupFileMod
