#pragma once

#include <QJSEngine>
#include <QString>
#include <QVariant>
#include <chrono>
#include <memory>

// The script control that configured expressions are evaluated with: a JavaScript engine whose
// global object holds only the language's own objects and the values handed to it. Data reaches
// a script as bound variables, never as source text, and a run that takes longer than TimeLimit
// is interrupted and reported as an error. Failure flags are true on failure, with the reason in
// Error(). The engine needs the application object (QCoreApplication) to exist.
namespace KxScript {

class ScriptControl final {
public:
    // Error numbers of Error().Number.
    static constexpr qint32 ErrRuntime = 5;
    static constexpr qint32 ErrSyntax = 1002;
    static constexpr qint32 ErrTimeOut = 1000;
    static constexpr qint32 ErrBadName = 1010;   // a bound variable's name is no identifier
    static constexpr qint32 ErrNoEngine = 1011;  // no application object: no engine can run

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

    // Binds `value` to the global variable `name` (an identifier); true when the name is none.
    [[nodiscard]] bool AddValue(const QString& name, const QVariant& value);
    // Runs a statement; its value is dropped.
    [[nodiscard]] bool ExecuteStatement(const QString& statement);
    // Evaluates an expression; `result` receives its value (invalid for undefined and null).
    [[nodiscard]] bool Eval(const QString& expression, QVariant& result);

    const ErrorInfo& Error() const { return error_; }

private:
    bool run(const QString& source, QJSValue& value);
    // The engine, made on first use; null (error set) without an application object.
    QJSEngine* engine();

    std::unique_ptr<QJSEngine> engine_;
    ErrorInfo error_;
};

}  // namespace KxScript
