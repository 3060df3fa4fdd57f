#include "platform/script/ScriptControl.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace KxScript {

ScriptControl::ScriptControl() = default;
ScriptControl::~ScriptControl() = default;

QJSEngine* ScriptControl::engine() {
    if (!engine_ && QCoreApplication::instance() != nullptr)
        engine_ = std::make_unique<QJSEngine>();
    if (!engine_) {
        error_.Number = ErrNoEngine;
        error_.Source = QStringLiteral("ScriptControl");
        error_.Description = QStringLiteral("No script engine without an application object.");
    }
    return engine_.get();
}

bool ScriptControl::AddValue(const QString& name, const QVariant& value) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    error_ = {};
    if (!identifier.match(name).hasMatch()) {
        error_.Number = ErrBadName;
        error_.Source = QStringLiteral("ScriptControl");
        error_.Description = QStringLiteral("Invalid variable name: ") + name;
        return true;
    }
    QJSEngine* js = engine();
    if (js == nullptr)
        return true;
    js->globalObject().setProperty(name, js->toScriptValue(value));
    return false;
}

bool ScriptControl::ExecuteStatement(const QString& statement) {
    QJSValue value;
    return run(statement, value);
}

bool ScriptControl::Eval(const QString& expression, QVariant& result) {
    result = QVariant();
    QJSValue value;
    if (run(expression, value))
        return true;
    if (!value.isUndefined() && !value.isNull())
        result = value.toVariant();
    return false;
}

bool ScriptControl::run(const QString& source, QJSValue& value) {
    error_ = {};
    QJSEngine* js = engine();
    if (js == nullptr)
        return true;
    js->setInterrupted(false);
    // The engine runs on this thread; a watchdog interrupts it when the time is up.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool timedOut = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, TimeLimit, [&] { return done; })) {
            timedOut = true;
            js->setInterrupted(true);
        }
    });
    QStringList trace;
    value = js->evaluate(source, QStringLiteral("script"), 1, &trace);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    js->setInterrupted(false);

    if (timedOut) {
        error_.Number = ErrTimeOut;
        error_.Source = QStringLiteral("ScriptControl");
        error_.Description = QStringLiteral("The script ran too long and was interrupted.");
        value = QJSValue();
        return true;
    }
    if (!value.isError() && trace.isEmpty())
        return false;
    const bool syntax = value.errorType() == QJSValue::SyntaxError;
    error_.Number = syntax ? ErrSyntax : ErrRuntime;
    error_.Source = value.isError() ? value.property(QStringLiteral("name")).toString()
                                    : QStringLiteral("JavaScript");
    error_.Description =
        value.isError() ? value.property(QStringLiteral("message")).toString() : value.toString();
    error_.Line = value.property(QStringLiteral("lineNumber")).toInt();
    error_.Column = value.property(QStringLiteral("columnNumber")).toInt();
    value = QJSValue();
    return true;
}

}  // namespace KxScript
