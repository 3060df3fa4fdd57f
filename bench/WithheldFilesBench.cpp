// The served-file check's search for the server's secrets over texts from 256 bytes to 16 MiB
// (where a cost may bend with the length), with the secrets of a registry of one user and of 2000
// (its cost should not grow with them), over one plain
// text line repeated, over a list whose lines all differ (as a real file's: each position asks
// the filter for another run) and over a page dense with escapes; and the reading of 2000 users'
// secrets.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "tools/qrserve/ServerSecrets.h"
#include "tools/qrserve/WithheldFiles.h"

namespace {

// The lengths of text searched.
constexpr qint64 kLengths[] = {256, 4 << 10, 64 << 10, 1 << 20, 16 << 20};

QByteArray repeated(const QByteArray& line, qint64 bytes) {
    QByteArray text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    text.truncate(bytes);
    return text;
}

// Each of a registry's sizes with each length.
void lengths(benchmark::internal::Benchmark* bench, std::initializer_list<int> registries) {
    bench->ArgNames({"users", "bytes"});
    for (const int users : registries) {
        for (const qint64 bytes : kLengths)
            bench->Args({users, bytes});
    }
    bench->Unit(benchmark::kMicrosecond);
}

void eachRegistry(benchmark::internal::Benchmark* bench) {
    lengths(bench, {1, 2000});
}

void oneUser(benchmark::internal::Benchmark* bench) {
    lengths(bench, {1});
}

// A registry of `users` users, each with a password hash of its own (hand-made: salt and hash
// from the user's number).
QByteArray registryOf(int users) {
    QByteArray json = "{\"Format\": 1, \"Users\": [";
    for (int i = 0; i < users; ++i) {
        QByteArray salt(16, '\0');
        QByteArray hash(32, '\0');
        for (int b = 0; b < 16; ++b)
            salt[b] = static_cast<char>((i * 131 + b * 29 + 7) & 0xff);
        for (int b = 0; b < 32; ++b)
            hash[b] = static_cast<char>((i * 197 + b * 61 + 3) & 0xff);
        json += (i > 0 ? ", " : "") + QByteArray("{\"Name\": \"u") + QByteArray::number(i) +
                "\", \"Password\": \"$argon2id$v=19$m=19456,t=2,p=1$" +
                salt.toBase64(QByteArray::OmitTrailingEquals) + "$" +
                hash.toBase64(QByteArray::OmitTrailingEquals) + "\"}";
    }
    return json + "]}";
}

// A loans list whose every line differs: record number, date and title drawn from a fixed
// sequence.
QByteArray loansList(qint64 bytes) {
    static const char* const kSyllables[] = {"ba", "ro", "ne", "ram", "pan", "te",  "cal", "vi",
                                             "no", "it", "a",  "lo",  "sto", "ria", "del", "la"};
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return seed >> 8;
    };
    QByteArray text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        text += QByteArray::number(next() % 9999999).rightJustified(7, '0') + "\tPRESTITO\t" +
                QByteArray::number(next() % 28 + 1) + "/" + QByteArray::number(next() % 12 + 1) +
                "/" + QByteArray::number(1990 + next() % 40) + "\t";
        const quint32 words = 3 + next() % 8;
        for (quint32 w = 0; w < words; ++w) {
            for (quint32 left = 1 + next() % 4; left > 0; --left)
                text += kSyllables[next() % 16];
            text += w + 1 < words ? ' ' : '\n';
        }
    }
    text.truncate(bytes);
    return text;
}

void search(benchmark::State& state, const QByteArray& line, bool varied = false) {
    QTemporaryDir dir;
    QFile registry(dir.filePath("registry.json"));
    if (!registry.open(QIODevice::WriteOnly) ||
        registry.write(registryOf(static_cast<int>(state.range(0)))) <= 0) {
        state.SkipWithError("no registry");
        return;
    }
    registry.close();
    WithheldFiles withheld;
    withheld.SetSecretSources({{}, {}, registry.fileName(), {}});
    const qint64 bytes = state.range(1);
    QByteArray text = varied ? loansList(bytes) : repeated(line, bytes);
    // The secrets are read at the first search (2000 users' take longer than a long text's
    // scan): read them here, so that the rows time the scan alone.
    QByteArray nothing;
    QBuffer empty(&nothing);
    empty.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(withheld.SecretIn(empty));
    for (auto _ : state) {
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(withheld.SecretIn(buffer));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_SearchText(benchmark::State& state) {
    search(state, "0000002\tPRESTITO\t15/01/2027\tIl barone rampante, Citt\xC3\xA0 alta\n");
}
BENCHMARK(BM_SearchText)->Apply(eachRegistry);

void BM_SearchVariedText(benchmark::State& state) {
    search(state, {}, true);
}
BENCHMARK(BM_SearchVariedText)->Apply(eachRegistry);

void BM_SearchEscapes(benchmark::State& state) {
    search(state, "<p>&#36;&amp;\\u0024 %24 \\x24 &#x41;&nbsp;\\24 <b>a1b2c3d4e5f6</b></p>\n");
}
BENCHMARK(BM_SearchEscapes)->Apply(eachRegistry);

// A script dense with comments, links and divisions: each "/" is looked at for a comment.
void BM_SearchCommentedScript(benchmark::State& state) {
    search(state,
           "  var url = \"https://example.org/cat/a\"; // the catalogue's address\n"
           "  /* Sala lettura, citt\xC3\xA0 alta */ n = a / b; <!-- x -->\n");
}
BENCHMARK(BM_SearchCommentedScript)->Apply(eachRegistry);

// A long base64 run over lines, as a copy of a file encoded whole.
void BM_SearchBase64Lines(benchmark::State& state) {
    search(state,
           QByteArray("0000002\tPRESTITO\t15/01/2027\tIl barone rampante, Citt\xC3\xA0 alta\n")
                   .repeated(3)
                   .toBase64() +
               "\n");
}
BENCHMARK(BM_SearchBase64Lines)->Apply(eachRegistry);

// Words that open like a compressed stream, one after another: each is a stream opened.
void BM_SearchStreamHeads(benchmark::State& state) {
    search(state, "eJzz eJzz\nH4sIAAAA eJzz\n");
}
BENCHMARK(BM_SearchStreamHeads)->Apply(oneUser);

void BM_ReadSecrets(benchmark::State& state) {
    QTemporaryDir dir;
    QFile registry(dir.filePath("registry.json"));
    if (!registry.open(QIODevice::WriteOnly) || registry.write(registryOf(2000)) <= 0) {
        state.SkipWithError("no registry");
        return;
    }
    registry.close();
    for (auto _ : state) {
        std::vector<SecretMatcher::Secret> secrets;
        benchmark::DoNotOptimize(ServerSecrets::FromRegistry(registry.fileName(), secrets));
        SecretMatcher matcher(secrets);
        benchmark::DoNotOptimize(matcher.Empty());
    }
}
BENCHMARK(BM_ReadSecrets)->Unit(benchmark::kMillisecond);

}  // namespace
