// Feeds arbitrary record pages to the record view's removal of a dead link: the input is a field's
// position in decimal, a line feed, then the page (single-byte text). Checked by the bytes alone,
// with no reading of the page's tags: a page left alone is unchanged, and a page changed is the
// page with two pieces cut, in order, the text between them and around them kept as it was: a
// start tag "<a" whose bytes hold the field's address ("DVQ:LINK=" and the position, the number
// ending there) and ends at a ">", then an end tag "</a" that ends at a ">"; a "<" just before
// either piece is written "&lt;" with it. Which link is cut (the first a browser finds) is left to
// the unit tests: telling it needs a reading of the page's tags.
#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "client/browselist/MainFrmRecord.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Whether `what` (lower case) stands at `at` in `bytes`, in any case.
bool Has(const QByteArray& bytes, qsizetype at, const QByteArray& what) {
    if (at < 0 || at + what.size() > bytes.size())
        return false;
    for (qsizetype k = 0; k < what.size(); ++k) {
        if (Lower(bytes[at + k]) != what[k])
            return false;
    }
    return true;
}

bool TagNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>';
}

// The Z-array of `s`: at each place, the length of the longest prefix of `s` that starts there.
std::vector<qsizetype> PrefixLengths(const QByteArray& s) {
    const qsizetype n = s.size();
    std::vector<qsizetype> z(static_cast<size_t>(n), 0);
    if (n > 0)
        z[0] = n;
    for (qsizetype i = 1, left = 0, right = 0; i < n; ++i) {
        qsizetype& k = z[static_cast<size_t>(i)];
        if (i < right)
            k = std::min(right - i, z[static_cast<size_t>(i - left)]);
        while (i + k < n && s[k] == s[i + k])
            ++k;
        if (i + k > right) {
            left = i;
            right = i + k;
        }
    }
    return z;
}

// Whether `after` is `before` less the two pieces the header names; a piece is cut with the "<"
// just before it written "&lt;" exactly when one stands there.
bool TwoTagsCut(const QByteArray& before, const QByteArray& after, const QByteArray& address) {
    const qsizetype n = before.size();
    const qsizetype m = after.size();
    const QByteArray lt = QByteArrayLiteral("&lt;");
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n && suffix < m && before[n - 1 - suffix] == after[m - 1 - suffix])
        ++suffix;
    // Where a "<" before a piece starting at `at` makes its cut start, and what stands there.
    const auto escaped = [&before](qsizetype at) { return at > 0 && before[at - 1] == '<'; };
    std::vector<qsizetype> closes;  // the places of "</a" with a name's end after it
    for (qsizetype k = 0; k + 3 < n; ++k) {
        if (Has(before, k, "</a") && TagNameEnd(before[k + 3]))
            closes.push_back(k);
    }
    for (qsizetype start = 0; start <= prefix + 1 && start + 2 < n; ++start) {
        if (!Has(before, start, "<a") || !TagNameEnd(before[start + 2]) || before[start + 2] == '>')
            continue;
        const qsizetype from = escaped(start) ? start - 1 : start;
        const qsizetype with = escaped(start) ? 4 : 0;
        if (from > prefix || (with != 0 && after.mid(from, 4) != lt))
            continue;
        // Its address: the first at or after the tag's start with the number ending there.
        qsizetype addressAt = -1;
        for (qsizetype k = start; k < n && addressAt < 0; ++k) {
            const qsizetype past = k + address.size();
            if (Has(before, k, address) && (past >= n || before[past] < '0' || before[past] > '9'))
                addressAt = k;
        }
        if (addressAt < 0)
            return false;
        // How far the bytes after each end of the tag stand in `after` past its cut.
        const qsizetype resume = from + with;
        const std::vector<qsizetype> same = PrefixLengths(after.mid(resume) + '\0' + before);
        for (qsizetype end = addressAt + address.size() + 1; end < n; ++end) {
            if (before[end - 1] != '>')
                continue;
            const qsizetype kept =
                std::min(same[static_cast<size_t>(m - resume + 1 + end)], m - resume);
            const qsizetype cutFirst = end - from - with;
            for (auto close = std::lower_bound(closes.begin(), closes.end(), end);
                 close != closes.end() && *close <= end + kept + 1; ++close) {
                const qsizetype from2 = escaped(*close) && *close > end ? *close - 1 : *close;
                const qsizetype with2 = from2 < *close ? 4 : 0;
                if (from2 - end > kept)
                    continue;
                // The second piece's end follows from the lengths.
                const qsizetype to = from2 + (n - m - cutFirst) + with2;
                if (to <= *close + 3 || to > n || before[to - 1] != '>')
                    continue;
                const qsizetype there = resume + (from2 - end);
                if (with2 != 0 && after.mid(there, 4) != lt)
                    continue;
                if (n - to <= suffix && there + with2 + (n - to) == m)
                    return true;
            }
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype line = input.indexOf('\n');
    // The checks look at each place of the page for each link start: pages stay short.
    if (line < 1 || line > 4 || input.size() > 8192)
        return 0;
    bool number = false;
    const qint32 position = input.left(line).toInt(&number);
    if (!number || position < 0)
        return 0;
    const QByteArray page = input.mid(line + 1);
    QByteArray changed = page;
    const bool removed = MainFrmRecord::LinkRemove(changed, position);
    if (!removed && changed != page)
        std::abort();
    if (removed &&
        !TwoTagsCut(page, changed, QByteArrayLiteral("dvq:link=") + QByteArray::number(position)))
        std::abort();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
