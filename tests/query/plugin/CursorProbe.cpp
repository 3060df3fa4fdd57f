/*
 * Builds a plug-in that drives a record cursor through the component interfaces alone. The
 * provider answers one identifier with a new probe object; the probe casts the object it is handed
 * to the cursor interface, calls the cursor's members and hands the answers back as text in the
 * argument string. Position and mode persist from one call to the next, so the answers depend on
 * the order of the calls.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include "platform/components/ComponentProvider.h"
#include "platform/components/ExportServer.h"
#include "platform/components/RecordCursor.h"

namespace {

// Calls every member of the cursor it is handed, in a fixed order, and leaves one line per call
// in its argument text ("member result values"), for the test to read.
class CursorProbe final : public QObject, public Components::ExportServer {
    Q_OBJECT
    Q_INTERFACES(Components::ExportServer)
    Q_PROPERTY(QString LastError READ LastError)
public:
    qint32 Export(QObject* CurrSet, QString& Args) override {
        // Null comes back both for a null pointer and for an object that does not offer the
        // interface, so one test covers both and Args stays as it came.
        auto* cursor = qobject_cast<Components::RecordCursor*>(CurrSet);
        if (cursor == nullptr) {
            error_ = QStringLiteral("no cursor");
            return Failed;
        }
        Components::RecordCursor& c = *cursor;
        QStringList lines;
        const auto say = [&lines](const QString& member, const QString& values) {
            lines.append(member + u' ' + values);
        };
        const auto n = [](qint64 value) { return QString::number(value); };
        const auto pos = [&c, &n] { return n(c.AbsolutePosition()); };

        // Each call is made before its answer is read: the operands of a sum have no order.
        const auto call = [&](const QString& member, bool failed, const QString& values) {
            // The flag prints as 0 for success and 1 for failure, since the cursor's members
            // return true when they fail.
            say(member, n(failed) + u' ' + values);
        };
        say(QStringLiteral("SingleRecord"), n(c.SingleRecord()));
        say(QStringLiteral("RecordCount"), n(c.RecordCount()));
        say(QStringLiteral("BOF"), n(c.BOF()));
        say(QStringLiteral("EOF"), n(c.EOF_()));
        bool failed = c.MoveFirst(true);
        call(QStringLiteral("MoveFirst"), failed, pos());
        const bool selection = c.SelectionSet();
        // The count is read again because the move above switched to the selection: with ten keys
        // and three checked it goes from 10 to 3.
        say(QStringLiteral("SelectionSet"), n(selection) + u' ' + n(c.RecordCount()));
        failed = c.MoveNext(true);
        call(QStringLiteral("MoveNext"), failed, pos());
        failed = c.MovePrevious(true);
        call(QStringLiteral("MovePrevious"), failed, pos());
        // Selection mode has to be off before the move to 7, because in that mode a move to an
        // unchecked record is refused.
        c.SetSelectionSet(false);
        say(QStringLiteral("SetSelectionSet"), n(c.SelectionSet()));
        failed = c.MoveTo(7);
        call(QStringLiteral("MoveTo"), failed, pos());
        QString key;
        failed = c.Key(key);
        call(QStringLiteral("Key"), failed, key);
        // Asks for the key of item 3 while the cursor stands on 7; the position does not follow.
        qint32 item = 3;
        qint32 occurrences = 0;
        failed = c.Key(key, &item, 0, &occurrences);
        call(QStringLiteral("KeyOf"), failed, key + u' ' + n(occurrences));
        // Zero stands for the current record, whose number is written back.
        qint32 record = 0;
        const bool selected = c.RecordSelected(&record);
        say(QStringLiteral("RecordSelected"), n(selected) + u' ' + n(record));
        failed = c.SetRecordSelected(true);
        call(QStringLiteral("SetRecordSelected"), failed, n(c.RecordSelected()));
        say(QStringLiteral("FieldsCount"), n(c.FieldsCount() > 0));
        QVariant value;
        qint32 ordinal = 0;
        qint32 tag = 1;
        failed = c.FieldValue(value, &ordinal, &tag);
        call(QStringLiteral("FieldValue"), failed, value.toString());
        QString page;
        failed = c.RecordView(0, &page);
        // The path differs from run to run, so the line tells just whether a file is there.
        call(QStringLiteral("RecordView"), failed, n(QFileInfo(page).isFile()));
        say(QStringLiteral("LocalPath"), c.LocalPath());
        say(QStringLiteral("Application"), n(c.Application() == QCoreApplication::instance()));
        QObject* session = c.Registry();
        QString database;
        // Calling by name spares the plug-in the session class's header; a null session ends the
        // test before the call.
        const bool asked =
            session != nullptr &&
            QMetaObject::invokeMethod(session, "CurrentDatabase", Q_RETURN_ARG(QString, database));
        say(QStringLiteral("Registry"), n(asked) + u' ' + database);
        say(QStringLiteral("ExportFolder"), c.ExportFolder());
        c.SetSingleRecord(true);
        say(QStringLiteral("SetSingleRecord"), n(c.SingleRecord()));
        c.SetSingleRecord(false);
        while (!c.EOF_()) {
            // Leaving on a failed move keeps the loop from running forever when the end is never
            // reached.
            if (c.MoveNext())
                break;
        }
        const bool end = c.EOF_();
        say(QStringLiteral("End"), n(end) + u' ' + pos());
        // Meant to fail: the error it leaves is what LastError reads below, so no other cursor
        // call may come between.
        say(QStringLiteral("MoveNextPastEnd"), n(c.MoveNext()));
        QVariant number;
        QVariant description;
        c.LastError(&number, nullptr, &description);
        say(QStringLiteral("LastError"), number.toString() + u' ' + description.toString());
        QStringList written;
        failed = c.WriteExportFiles({QStringLiteral("probe.txt")}, {QByteArray("probe")}, &written);
        call(QStringLiteral("WriteExportFiles"), failed, written.join(u';'));
        Args = lines.join(u'\n');
        return Done;
    }
    QString LastError() const override { return error_; }

private:
    QString error_;
};

}  // namespace

class CursorProbePlugin final : public QObject, public Components::ComponentProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Components_ComponentProvider_iid FILE "CursorProbe.json")
    Q_INTERFACES(Components::ComponentProvider)
public:
    QObject* Create(const QString& progId) override {
        if (progId.compare(QLatin1String("Test.CursorProbe"), Qt::CaseInsensitive) == 0)
            return new CursorProbe;
        // Null tells the caller that this plug-in does not make the object asked for.
        return nullptr;
    }
};

#include "CursorProbe.moc"
