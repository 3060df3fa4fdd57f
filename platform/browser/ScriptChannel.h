#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <functional>
#include <map>

#include "platform/browser/ScriptObject.h"
#include "platform/rtx/PageCallScope.h"

// The one object a page's web channel publishes ("qrove"): page scripts create the program's
// public classes through it and call their members; the JavaScript layer shipped with the
// program turns each call into a promise. It keeps the objects it handed to the page shown,
// under numbers, until that page goes (Reset) or the script closes them.
//
// Calls are refused, never run, while the page shown is not trusted, while another call is
// under way (a search or a modal menu lets events run, and page calls must not re-enter), while
// a procedure of the program waits in the event loop (KxRtxOle::WaitScope), and while the busy
// check reports a reason. A failure inside a member is recorded (under "<class>.<member>") and
// answered as a failure. An error box a call brings up is shown once for the page shown
// (KxRtxOle::PageCallScope): the same error again only answers the script. Every answer is a
// JSON object: {"ok": true, "result", "out": {by-reference arguments by name}} or
// {"ok": false, "error": text, "busy": bool}.
class ScriptChannel final : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<ScriptObjectRef()>;
    // A non-empty text refuses the call with that text, as busy.
    using BusyCheck = std::function<QString()>;

    static constexpr const char* kObjectKey = "$qrove";

    explicit ScriptChannel(QObject* parent = nullptr);
    ~ScriptChannel() override;

    // Makes `progId` ("QRove.qClient", without regard to case) creatable by page scripts.
    void Register(const QString& progId, Factory factory);
    void SetBusyCheck(BusyCheck check) { busy_ = std::move(check); }
    // Whether the page shown may call: decided once per page by the pane, and taken away from
    // the moment the pane leaves the page, so that its late calls act on no other page.
    void SetTrusted(bool trusted) { trusted_ = trusted; }
    bool Trusted() const { return trusted_; }
    // The page went: every object handed to it is dropped.
    void Reset();
    qsizetype ObjectCount() const { return objects_.size(); }

    // The members the page calls.
    Q_INVOKABLE QJsonObject create(const QString& progId);
    Q_INVOKABLE QJsonObject call(int object, const QString& member, const QJsonArray& args);
    Q_INVOKABLE void release(int object);

    // The refusal texts (Italian, as the program's own texts are).
    static QString BusyText();
    static QString WaitingText();
    static QString UntrustedText();

private:
    QJsonObject refusal() const;
    QJsonObject run(const ScriptObjectRef& target, const QString& member, const QJsonArray& args);
    QJsonValue toJson(const QVariant& value);
    QVariant fromJson(const QJsonValue& value) const;
    int handOut(const ScriptObjectRef& object);

    std::map<QString, Factory> factories_;
    QHash<int, ScriptObjectRef> objects_;
    QHash<const void*, int> ids_;
    int nextId_ = 1;
    bool trusted_ = false;
    bool inCall_ = false;
    // The error boxes the page shown has had.
    KxRtxOle::PageBoxes boxes_;
    BusyCheck busy_;
};
