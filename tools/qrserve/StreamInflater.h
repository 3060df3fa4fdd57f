#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// One zlib or gzip stream (told by its header) unpacked as its bytes come, each piece unpacked
// handed on at once, within a budget of bytes unpacked that the caller holds for all its streams.
// A stream that ends, turns out damaged or reaches the budget is done; Start begins another.
class StreamInflater final {
public:
    StreamInflater();
    ~StreamInflater();
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;

    // Takes a piece unpacked; false when no more is wanted (the stream is then done).
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    // Begins a stream; false when it cannot (no memory).
    bool Start();
    bool Running() const { return running_; }
    // Unpacks `size` bytes more of the stream, lowering `budget` by what they unpack to; returns
    // how many it took: all but those past the stream's end or its damage.
    qsizetype Feed(const char* data, qsizetype size, qint64& budget, const Sink& sink);

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool running_ = false;
};
