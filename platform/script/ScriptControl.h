#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <memory>

// The script control that configured expressions are evaluated with: a JavaScript engine whose
// global object holds only the language's own objects and the values handed to it. Data reaches
// a script as bound variables, never as source text. The engine runs in a host process of its
// own ("qrscript", beside the program or in its installed helper folder), shared by the controls of a thread one after the other:
// a run that takes longer than TimeLimit, or a script that needs more memory than MemoryLimit,
// ends that process and is reported as an error, whatever the script does (deep recursion
// inside try/catch included). Failure flags are true on failure, with the reason in Error().
namespace KxScript {

class ScriptControl final {
public:
    // Error numbers of Error().Number.
    static constexpr qint32 ErrRuntime = 5;
    static constexpr qint32 ErrSyntax = 1002;
    static constexpr qint32 ErrTimeOut = 1000;
    static constexpr qint32 ErrBadName = 1010;   // a bound variable's name is no identifier
    static constexpr qint32 ErrNoEngine = 1011;  // the host process cannot be started
    static constexpr qint32 ErrOutOfMemory = 7;  // the script needed more than MemoryLimit

    struct ErrorInfo {
        qint32 Number = 0;  // 0: no error
        QString Source;
        QString Description;
        qint32 Line = 0;
        qint32 Column = 0;
    };

    ScriptControl();
    ~ScriptControl();
    ScriptControl(const ScriptControl&) = delete;
    ScriptControl& operator=(const ScriptControl&) = delete;

    // The configuration's language name; every name runs JavaScript.
    QString Language;
    // Kept for the callers' sake: the engine has no user interface to allow.
    bool AllowUI = false;
    std::chrono::milliseconds TimeLimit{2000};
    // The host process's address space, in bytes: the engine itself takes about 70 MB of it.
    qint64 MemoryLimit = 384LL << 20;

    // Binds `value` to the global variable `name` (an identifier); true when the name is none.
    [[nodiscard]] bool AddValue(const QString& name, const QVariant& value);
    // Runs a statement; its value is dropped.
    [[nodiscard]] bool ExecuteStatement(const QString& statement);
    // Evaluates an expression; `result` receives its value (invalid for undefined and null).
    [[nodiscard]] bool Eval(const QString& expression, QVariant& result);

    const ErrorInfo& Error() const { return error_; }

private:
    bool run(const QString& source, QVariant& result);
    // Makes the host's engine this control's: a fresh one with the values bound and the
    // statements run so far. True on failure (error set).
    bool claim();
    bool fail(qint32 number, const QString& description);

    qint64 id_;
    QList<std::pair<QString, QVariant>> values_;
    QStringList statements_;
    ErrorInfo error_;
};

}  // namespace KxScript
