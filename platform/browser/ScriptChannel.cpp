/*
 * Answers page scripts from a table of numbered objects. create() and call() run inside Trapped(),
 * which turns a throw into a failure answer, and both ask refusal() before any factory or member
 * runs. Arguments come in through fromJson(), and results leave through toJson(), where handOut()
 * gives each object its number. objects_ (number to object) and ids_ (identity to number) mirror
 * each other, so a change to one needs the matching change to the other.
 */
#include "platform/browser/ScriptChannel.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <exception>
#include <new>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"

namespace {

constexpr qint32 kErrOutOfMemory = 7;

// `busy` tells the script that the same call may succeed later; a refusal that waiting cannot cure
// passes false.
QJsonObject Failure(const QString& text, bool busy) {
    return QJsonObject{{QStringLiteral("ok"), false},
                       {QStringLiteral("error"), text},
                       {QStringLiteral("busy"), busy}};
}

// Resets a flag on every way out of a call.
struct InCall final {
    // The destructor writes false, not the earlier value, so two guards on one flag must not nest.
    // refusal() sees to that by turning a call away while inCall_ is set.
    bool& flag;
    explicit InCall(bool& f) : flag(f) { flag = true; }
    ~InCall() { flag = false; }
};

// Runs what a page asked for; an exception from anything it reaches (a member, the conversion of
// its answer) is recorded under `source` and answered as a failure, never left to the event loop.
template <typename F>
QJsonObject Trapped(const QString& source, F&& body) noexcept {
    // `source` is a reference read only after a throw, so the body may still change it while it
    // runs, as call() does.
    qint32 number = kErrGeneral;
    QString text;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        number = kErrOutOfMemory;
        text = QCoreApplication::translate("ScriptChannel", "Memoria esaurita");
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QCoreApplication::translate("ScriptChannel", "Errore imprevisto.");
    }
    // Recording and building the answer allocate, so they can throw too, above all after
    // bad_alloc. The function is noexcept: an exception leaving it would end the program, so the
    // last resort is an empty object, without even "ok".
    try {
        KxRtxOle::Utility::ErrorArgs error;
        error.number = number;
        error.source = source;
        error.description = text;
        KxRtxOle::Utility::ErrorPush(error);
        return Failure(QCoreApplication::translate("ScriptChannel", "%1: errore %2 (%3).")
                           .arg(source, QString::number(number), text),
                       false);
    } catch (...) {
        return {};
    }
}

}  // namespace

ScriptChannel::ScriptChannel(QObject* parent) : QObject(parent) {
    qRegisterMetaType<ScriptObjectRef>();
}

ScriptChannel::~ScriptChannel() = default;

void ScriptChannel::Register(const QString& progId, Factory factory) {
    // Stored in lower case, as create() looks it up; registering the same class again replaces its
    // factory.
    factories_[progId.toLower()] = std::move(factory);
}

// nextId_ is not set back, so a number kept by a script of the old page cannot match an object
// handed to the next one. Clearing boxes_ lets an error box already shown on the old page appear
// again.
void ScriptChannel::Reset() {
    // Dropping an object may close files and run its own clean-up: the tables are emptied
    // before the objects go.
    const QHash<int, ScriptObjectRef> gone = std::move(objects_);
    // A moved-from hash has no promised content, so it is emptied explicitly.
    objects_.clear();
    ids_.clear();
    boxes_.Clear();
    (void)gone;
}

QString ScriptChannel::BusyText() {
    return QCoreApplication::translate(
        "ScriptChannel", "Il programma è occupato (una ricerca è in corso): riprovare al termine.");
}

QString ScriptChannel::WaitingText() {
    return QCoreApplication::translate("ScriptChannel",
                                       "Il programma attende una risposta: riprovare al termine.");
}

QString ScriptChannel::UntrustedText() {
    return QCoreApplication::translate("ScriptChannel",
                                       "Questa pagina non può usare il programma.");
}

// An empty object means the call may go on. Trust is tested first, so an untrusted page gets the
// same answer whether or not the program is busy.
QJsonObject ScriptChannel::refusal() const {
    if (!trusted_)
        return Failure(UntrustedText(), false);
    if (inCall_)
        return Failure(BusyText(), true);
    // A procedure waits in the event loop with frames, lists or sets in hand: a member run now
    // could replace or free them under it.
    if (KxRtxOle::WaitScope::Marked())
        return Failure(WaitingText(), true);
    // The check is optional: with none set, this test is passed over.
    if (busy_) {
        const QString reason = busy_();
        if (!reason.isEmpty())
            return Failure(reason, true);
    }
    return {};
}

QJsonObject ScriptChannel::create(const QString& progId) {
    return Trapped(QStringLiteral("ScriptChannel.create"), [&] {
        QJsonObject refused = refusal();
        if (!refused.isEmpty())
            return refused;
        const auto found = factories_.find(progId.toLower());
        if (found == factories_.end())
            return Failure(
                QCoreApplication::translate("ScriptChannel", "Classe sconosciuta: %1").arg(progId),
                false);
        // Set only after refusal() has passed, and held while the factory runs: a page call
        // arriving through events the factory lets run is answered as busy.
        const InCall guard(inCall_);
        const KxRtxOle::PageCallScope page(boxes_);
        const ScriptObjectRef object = found->second();
        if (!object)
            return Failure(
                QCoreApplication::translate("ScriptChannel", "Impossibile creare %1.").arg(progId),
                false);
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("result"), toJson(QVariant::fromValue(object))}};
    });
}

// An unknown number gives a null target, which run() reports only after the refusal checks, so a
// refused page does not learn which numbers exist.
QJsonObject ScriptChannel::call(int object, const QString& member, const QJsonArray& args) {
    // The record names the member once the object is known.
    QString source = QStringLiteral("ScriptChannel.call");
    return Trapped(source, [&] {
        const ScriptObjectRef target = objects_.value(object);
        // Trapped() holds this same string by reference, so a later throw is recorded under the
        // class and member.
        if (target)
            source = target->ClassName() + QLatin1Char('.') + member;
        return run(target, member, args);
    });
}

QJsonObject ScriptChannel::run(const ScriptObjectRef& target, const QString& member,
                               const QJsonArray& args) {
    QJsonObject refused = refusal();
    if (!refused.isEmpty())
        return refused;
    if (!target)
        return Failure(QCoreApplication::translate("ScriptChannel", "Oggetto non più disponibile."),
                       false);
    // Arguments are converted before the guard is set; one naming an object no longer held becomes
    // an invalid value, not a failure of the call.
    ScriptCall call;
    call.Member = member;
    call.Args.reserve(args.size());
    for (const QJsonValue& arg : args)
        call.Args.append(fromJson(arg));
    bool known = false;
    {
        // The guard covers the member alone and is gone before the answer is converted below. An
        // early return or a throw from Invoke() clears the flag as well.
        const InCall guard(inCall_);
        const KxRtxOle::PageCallScope page(boxes_);
        known = target->Invoke(call);
    }
    if (!known)
        return Failure(QCoreApplication::translate("ScriptChannel", "%1 non ha il membro %2.")
                           .arg(target->ClassName(), member),
                       false);
    // BadArg counts from 0 and is negative when all arguments fit; the text counts from 1, so
    // BadArg 0 is reported as argument 1.
    if (call.BadArg >= 0)
        return Failure(QCoreApplication::translate(
                           "ScriptChannel", "Tipo non corrispondente (argomento %1 di %2.%3).")
                           .arg(call.BadArg + 1)
                           .arg(target->ClassName(), member),
                       false);
    QJsonObject out;
    for (auto it = call.Out.cbegin(); it != call.Out.cend(); ++it)
        out.insert(it.key(), toJson(it.value()));
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("result"), toJson(call.Result)},
                       {QStringLiteral("out"), out}};
}

// A number not in the table does nothing. The identity must leave ids_ too: it is a bare pointer,
// and a later object with the same one would be given the dead number.
void ScriptChannel::release(int object) {
    const ScriptObjectRef gone = objects_.take(object);
    if (gone)
        ids_.remove(gone->Identity());
}

// One object keeps one number while it is held: the first handed out gets 1, the second 2, and the
// first returned again is still 1.
int ScriptChannel::handOut(const ScriptObjectRef& object) {
    const void* identity = object->Identity();
    const auto known = ids_.constFind(identity);
    if (known != ids_.cend())
        return known.value();
    const int id = nextId_++;
    objects_.insert(id, object);
    ids_.insert(identity, id);
    return id;
}

// Objects, bytes and lists are taken before the general conversion at the end, which knows nothing
// of handOut().
QJsonValue ScriptChannel::toJson(const QVariant& value) {
    if (!value.isValid())
        return QJsonValue::Null;
    if (value.metaType() == QMetaType::fromType<ScriptObjectRef>()) {
        const ScriptObjectRef object = value.value<ScriptObjectRef>();
        if (!object)
            return QJsonValue::Null;
        return QJsonObject{{QLatin1String(kObjectKey), handOut(object)},
                           {QStringLiteral("class"), object->ClassName()}};
    }
    if (value.metaType().id() == QMetaType::QByteArray) {
        QJsonArray bytes;
        // The step through unsigned char keeps bytes within 0 to 255: 0xE8 goes out as 232, where
        // a signed char would give -24. ScriptCall::Bytes accepts such a list back.
        for (const char c : value.toByteArray())
            bytes.append(static_cast<int>(static_cast<unsigned char>(c)));
        return bytes;
    }
    // Converted item by item, so that objects inside a list, at whatever depth, get numbers too.
    if (value.metaType().id() == QMetaType::QVariantList) {
        QJsonArray list;
        for (const QVariant& item : value.toList())
            list.append(toJson(item));
        return list;
    }
    return QJsonValue::fromVariant(value);
}

QVariant ScriptChannel::fromJson(const QJsonValue& value) const {
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        // An object without this key is plain data and falls through to toVariant(). With the key,
        // a value that is not a number reads as 0, which matches nothing because numbering starts
        // at 1.
        const QJsonValue id = o.value(QLatin1String(kObjectKey));
        if (!id.isUndefined()) {
            // A number the page no longer holds is no object: the member sees none.
            const ScriptObjectRef object = objects_.value(id.toInt());
            return object ? QVariant::fromValue(object) : QVariant();
        }
    }
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue& item : value.toArray())
            list.append(fromJson(item));
        return list;
    }
    if (value.isNull() || value.isUndefined())
        return {};
    return value.toVariant();
}
