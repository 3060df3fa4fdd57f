// Feeds arbitrary page calls to the page channel, as a page's script makes them: a JSON array of
// calls [object, member, [arguments]], where object picks one of the objects the channel handed
// out (a record set and a browse list with nothing open, and an object that reads every argument
// every way a member can). Each call is answered, as a result or a refusal, and nothing a call
// says can make the program wrap a number round or allocate what it names.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "client/database/SetFilePlaces.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/query/qlcBrowseScript.h"
#include "client/query/qlcRecordScript.h"
#include "platform/browser/ScriptChannel.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// Reads each argument as every kind a member may take it as.
class Converters final : public ScriptObject {
public:
    QString ClassName() const override { return QStringLiteral("Converters"); }
    bool Invoke(ScriptCall& call) override {
        QVariantList seen;
        (void)call.Accepts(QLatin1String(call.Member.toLatin1()));
        for (qsizetype i = 0; i < call.Count(); ++i) {
            seen.append(call.Long(i));
            seen.append(call.Text(i));
            seen.append(call.Bool(i));
            seen.append(call.Bytes(i));
            seen.append(QVariant::fromValue(call.Object(i)));
        }
        call.Result = seen;
        call.Out.insert(QStringLiteral("Count"), call.Count());
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!document.isArray())
        return 0;
    ScriptChannel channel;
    channel.SetTrusted(true);
    const SetFilePlaces places({}, {}, {}, {});
    channel.Register(QStringLiteral("F.Record"), [&places] {
        return qlcRecordScript::Wrap(std::make_shared<qlcRecord>(), places);
    });
    channel.Register(QStringLiteral("F.Browse"),
                     [] { return qlcBrowseScript::Wrap(std::make_shared<qlcBrowse>()); });
    channel.Register(QStringLiteral("F.Converters"), [] { return std::make_shared<Converters>(); });
    QList<int> objects;
    for (const char* progId : {"F.Record", "F.Browse", "F.Converters"}) {
        const QJsonObject made = channel.create(QLatin1String(progId));
        objects.append(made.value(QStringLiteral("result"))
                           .toObject()
                           .value(QLatin1String(ScriptChannel::kObjectKey))
                           .toInt());
    }
    qsizetype calls = 0;
    for (const QJsonValue& value : document.array()) {
        const QJsonArray call = value.toArray();
        if (++calls > 64)
            break;
        const int pick = call.at(0).toInt();
        // Numbers past the objects handed out reach the channel as they are.
        const int object = pick >= 0 && pick < objects.size() ? objects.at(pick) : pick;
        (void)channel.call(object, call.at(1).toString(), call.at(2).toArray());
    }
    channel.Reset();
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
