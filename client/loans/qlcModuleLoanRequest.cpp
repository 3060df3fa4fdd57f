/*
 * Sends a loan request for the current record to the loan server of its database, as a tagged
 * summary of the book plus the request number. Newer records get their summary from BookLoadInfo,
 * older ones have it built here tag by tag, and both ways end in the same LoanExecute call. The
 * entry functions return true on failure and hold a RequestScope, which puts pointer and frame
 * back however they end.
 */
#include "client/loans/qlcModuleLoanRequest.h"

#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "client/loans/LoanContext.h"
#include "client/loans/qlcModuleBookInfo.h"
#include "client/loans/qlcModuleLoans.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityText.h"

namespace qlcModule {

namespace {

// The pointer and the frame put back on every way out.
class RequestScope final {
public:
    // Keeps what the hook returns when the hourglass is set, for the destructor to hand back. The
    // context is held by reference and must outlive the scope.
    explicit RequestScope(const LoanContext& context) : context_(context) {
        if (context_.ScreenPointer)
            pointer_ = context_.ScreenPointer(kPointerHourglass);
    }
    // Enables the frame only if this scope disabled it, so a request that ended before the send
    // leaves the frame alone.
    ~RequestScope() {
        if (frameDisabled_ && context_.FrameEnable)
            context_.FrameEnable(true);
        if (context_.ScreenPointer)
            context_.ScreenPointer(pointer_);
    }
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

    // Called just before the send, once the summary is complete. The flag is set only when there
    // is a hook to undo it with.
    void DisableFrame() {
        if (context_.FrameEnable) {
            context_.FrameEnable(false);
            frameDisabled_ = true;
        }
    }

private:
    const LoanContext& context_;
    qint32 pointer_ = 0;
    bool frameDisabled_ = false;
};

// Sends the summary; the answer's text, or nothing on failure (recorded under "Loan Server").
std::optional<QString> Send(const LoanContext& context, const QString& dbName,
                            const QString& summary, qint32 requestNo) {
    // LoanServerCall refuses a number the server's 16 bits cannot hold.
    QVariantList values{summary, requestNo};
    const std::optional<QVariant> answer =
        LoanServerCall(context, dbName, QStringLiteral("LoanExecute"), values);
    if (!answer) {
        DvRtxExtra::ErrorRecord(QStringLiteral("Loan Server"), 4);
        return std::nullopt;
    }
    // An empty answer still counts as success, because failure is told by nullopt alone.
    return answer->toString();
}

}  // namespace

bool RecordLoanRequest(const LoanContext& Context, qlcRecord& Record, qint32 RequestNo,
                       const QString& DbName, QString& Summary, qint32 CopyNo, QString& Answer) {
    RequestScope scope(Context);
    qint32 flags = 0;
    if (!LoanIsActive(Context, DbName, flags)) {
        Context.Show(Context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")),
                     kStyleExclamation);
        return true;
    }
    // Version 256 still takes the old way, 257 is the first to go on below. The old way opens a
    // second scope inside this one, which ends first, and leaves Summary and Answer as the caller
    // passed them.
    if (Record.Version <= 256)
        return RecordLoanRequest_v1(Context, Record, RequestNo, DbName);
    QString summary;
    if (BookLoadInfo(Record, summary, DbName, CopyNo, false)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.RecordLoanRequest"), 4);
        return true;
    }
    // Handed out before the send, so the caller has the summary even if the server call fails;
    // Answer changes only on success.
    Summary = summary;
    scope.DisableFrame();
    const std::optional<QString> answer = Send(Context, DbName, summary, RequestNo);
    if (!answer)
        return true;
    Answer = *answer;
    if (Context.IdleReset)
        Context.IdleReset();
    return false;
}

bool RecordLoanRequest_v1(const LoanContext& Context, qlcRecord& Record, qint32 RequestNo,
                          const QString& DbName) {
    const QString source = QStringLiteral("qlcModule.RecordLoanRequest_v1");
    RequestScope scope(Context);
    QString summary;
    // Loads one field by its semantic code and converts it from Windows-1252. The value is
    // overwritten even when the load fails, so the result has to be checked before it is used.
    auto semantic = [&](qint32 code, QString& value) {
        QByteArray raw;
        const qint32 found =
            RecordFieldLoad(Record, raw, nullptr, nullptr, nullptr, code, std::nullopt, FieldRaw,
                            std::nullopt, std::nullopt, DbName);
        value = KxRtxOle::Utility::FromCp1252(raw);
        return found;
    };
    auto clean = [](const QString& v) { return KxRtxOle::Utility::TextClean(v); };
    auto failed = [&] {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    };
    // Table order is the order of the tags in the summary. AUT needs a different loader and stands
    // between TIT and ANNO, which is why there are two tables.
    const struct {
        const char* tag;
        qint32 semantic;
        bool cleaned;
    } items[] = {{"BID", 14, false}, {"NAT", 16, false}, {"TIT", 18, true}};
    QString value;
    for (const auto& item : items) {
        // Only a negative result stops the request; on zero the tag is still appended with
        // whatever was loaded.
        if (semantic(item.semantic, value) < 0)
            return failed();
        // The NAT value is sent trimmed and in capitals: " m " becomes "M".
        if (item.semantic == 16)
            value = value.trimmed().toUpper();
        if (SorbeAppendTag(summary, QLatin1String(item.tag), item.cleaned ? clean(value) : value))
            return failed();
    }
    {
        QByteArray raw;
        // The append runs only after a load that did not fail, as || stops at the first true
        // operand.
        if (RecordRespLoad(Record, raw, nullptr, nullptr, nullptr, 19, std::nullopt, FieldRaw,
                           std::nullopt, std::nullopt, DbName) < 0 ||
            SorbeAppendTag(summary, QStringLiteral("AUT"),
                           clean(KxRtxOle::Utility::FromCp1252(raw))))
            return failed();
    }
    const struct {
        const char* tag;
        qint32 semantic;
        bool cleaned;
    } more[] = {{"ANNO", 17, false},
                {"EDIT", 24, true},
                {"DEW", 9, true},
                {"TITP", 3, true},
                {"PROVEN", 27, true}};
    for (const auto& item : more) {
        if (semantic(item.semantic, value) < 0 ||
            SorbeAppendTag(summary, QLatin1String(item.tag), item.cleaned ? clean(value) : value))
            return failed();
    }
    {
        QByteArray raw;
        // In UNIMARC, subfield e of field 215 holds the accompanying material. Its text is sent
        // without TextClean.
        qint32 tag = 215;
        quint8 subfield = 'e';
        qint32 format = 0;
        if (RecordIsbdFieldLoad(Record, raw, tag, subfield, 1, format, DbName) < 0 ||
            SorbeAppendTag(summary, QStringLiteral("ALLEGATO"), KxRtxOle::Utility::FromCp1252(raw)))
            return failed();
    }
    scope.DisableFrame();
    // The answer's text is dropped here, as this function has no parameter to return it in.
    if (!Send(Context, DbName, summary, RequestNo))
        return true;
    // Reached only after a successful send; a failed request leaves the hook flags and the idle
    // state untouched.
    if (Context.HookFlags)
        Context.HookFlags(0);
    if (Context.IdleReset)
        Context.IdleReset();
    return false;
}

}  // namespace qlcModule
