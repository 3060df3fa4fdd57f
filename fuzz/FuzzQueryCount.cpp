// The count rule of a served search: the hits a reply counts are the records of the set it hands
// back, which the list heading and the rows show side by side. Each input builds a sound reply of
// the retrieval server (a set, its count, the rows, the set's size), mutates it or not, and runs
// the client's search on it, with or without a list to combine the result with:
//   byte 0: the mutation (below), byte 1 its argument, byte 2 the set's size, byte 3 options
//   (bit 0: combine with a list, bit 1: no size field, bit 2: the search was stopped, bits 4-5:
//   rows), then the set's members and the rows' counts, a byte each.
// The oracle asks what the reader gets: an accepted reply's count is the size of the set the
// caller holds, a sound reply is accepted as it came, a count that disagrees with its set is
// refused, and a refusal is told (an error with words), never a bare failure.
#include <QVariant>
#include <cstdlib>

#include "FuzzFolder.h"
#include "RepliedSession.h"
#include "client/query/QueryArgRecord.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryRun.h"
#include "client/query/qlcModuleQueryStep.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"

namespace {

enum Mutation : quint8 {
    Sound,
    CountMoved,   // the count moved by the (signed) argument
    Cut,          // the reply cut short at the argument's place
    ByteFlipped,  // one byte changed
    SizeOdd,      // a size no set of the count can have
    RowBeyond,    // a row counting more hits than the set can hold
    Tail,         // bytes after the reply
    CountNegative,
    Mutations
};

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 4;
    quint8 next() { return at < size ? data[at++] : 0; }
};

// Aborts with what the reader would have been told wrong.
void wrong(const char* what) {
    fprintf(stderr, "query count oracle: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || !FuzzFolder::Dir().isValid())
        return 0;
    static RepliedSession session;
    if (!session.ready)
        return 0;
    Input in{data, size};
    const auto mutation = static_cast<Mutation>(data[0] % Mutations);
    const quint8 argument = data[1];
    const qint32 setSize = data[2];
    const bool combine = data[3] & 1;
    const bool withSize = !(data[3] & 2);
    const bool stopped = data[3] & 4;
    const qint32 rowCount = (data[3] >> 4) & 3;

    KxRtxOle::Bloom set(setSize);
    for (qint32 i = 0; i < 16 && in.at < size; ++i) {
        if (setSize > 0 && set.SetMember(1 + in.next() % setSize, true))
            return 0;
    }
    const qint32 count = stopped ? qlcModule::QueryCancelled : set.Count();
    QueryArgs rows(1);
    for (qint32 r = 0; r < rowCount; ++r) {
        QueryArgRecord& row = QueryArgAdd(rows);
        row.FieldNo = 1;
        row.Value = QStringLiteral("mare");
        row.Indexes = QStringLiteral("TITLES");
        row.Hits = setSize > 0 ? in.next() % (setSize + 1) : 0;
        row.Total = set.Count();
    }
    if (mutation == RowBeyond && rowCount > 0)
        rows[1].Hits = setSize + 1 + argument;
    QByteArray packedRows;
    QByteArray setText;
    if (qlcModule::QueryArgPack(packedRows, rows) ||
        KxRtxOle::Utility::BloomToText(set, setText) < 0)
        return 0;
    qint32 sentCount = count;
    if (mutation == CountMoved)
        sentCount += static_cast<qint8>(argument);
    if (mutation == CountNegative)
        sentCount = -1 - argument;
    qint32 sentSize = setSize;
    if (mutation == SizeOdd)
        sentSize = (argument & 1) ? -1 - argument : (argument + 1) << 24;
    QByteArray reply;
    bool failed = KxRtxOle::Utility::PacketAppend(reply, QVariant::fromValue<qint32>(sentCount)) ||
                  KxRtxOle::Utility::PacketAppend(reply, packedRows) ||
                  KxRtxOle::Utility::PacketAppend(reply, setText);
    if (withSize || mutation == SizeOdd)
        failed =
            failed || KxRtxOle::Utility::PacketAppend(reply, QVariant::fromValue<qint32>(sentSize));
    if (failed)
        return 0;
    if (mutation == Cut)
        reply.truncate(argument % (reply.size() + 1));
    if (mutation == ByteFlipped && !reply.isEmpty())
        reply[argument % reply.size()] =
            static_cast<char>(reply[argument % reply.size()] ^ (in.next() | 1));
    if (mutation == Tail)
        reply += QByteArray(reinterpret_cast<const char*>(data + in.at),
                            static_cast<qsizetype>(size - in.at));
    session.reply = reply;

    // The reader's page: one row, which a refusal leaves as it was.
    QueryArgs args(1);
    QueryArgRecord& typed = QueryArgAdd(args);
    typed.FieldNo = 1;
    typed.Value = QStringLiteral("mare") + QChar(0);
    typed.Indexes = QStringLiteral("TITLES");
    const QueryArgs asked = args;
    KxRtxOle::Bloom below(setSize);
    if (setSize > 0 && (below.SetMember(1, true) || below.SetMember(setSize, true)))
        return 0;
    QueryContext context;
    context.Catalog.Registry = &session.remote->registry;
    KxRtxOle::Bloom result;
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    const qint32 n = qlcModule::QueryRun(context, QStringLiteral("SIMPLE"), args, result, {},
                                         combine ? &below : nullptr, qlcModule::QueryCombineOr);

    // A stopped search hands back no set of its own; the server answers one with a refusal.
    const bool sound =
        !stopped && (mutation == Sound || (mutation == CountMoved && argument == 0) ||
                     (mutation == RowBeyond && rowCount == 0));
    if (n == -1) {
        if (sound)
            wrong("a sound reply was refused");
        if (KxRtxOle::Utility::LastErrorNumber() == 0 ||
            KxRtxOle::Utility::LastErrorDescription().isEmpty())
            wrong("a refusal was not told");
        if (!(args == asked))
            wrong("a refusal changed the reader's rows");
    } else if (n == qlcModule::QueryCancelled) {
        if (sound)
            wrong("a sound reply read as a stopped search");
    } else if (n < 0) {
        wrong("a failure that is neither a refusal nor a stop");
    } else {
        if (n != result.Count())
            wrong("the count shown is not the set's");
        if (mutation == CountMoved && static_cast<qint8>(argument) != 0)
            wrong("a count that disagrees with its set was accepted");
        // Without its size the set is as large as the form's index, which a row may fill.
        if (mutation == RowBeyond && rowCount > 0 && withSize)
            wrong("a row counting more hits than the set holds was accepted");
        if (sound && !combine && withSize && !(result == set))
            wrong("a sound reply's set did not reach the caller");
        for (qint32 r = 1; r <= QueryArgCount(args); ++r) {
            const QueryArgRecord& row = args[static_cast<size_t>(r)];
            if (row.Hits > result.Size() && !combine)
                wrong("a row counts more hits than the set holds");
        }
    }
    if (sound && n != (combine ? result.Count() : count))
        wrong("a sound reply's count did not reach the caller");
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
