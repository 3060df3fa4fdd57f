#pragma once

// What the kernel holds of a connection the event loop has read nothing of yet: the one look the
// server takes at a connection's state, for those that wait for their first bytes and for those
// that hold a place alike.
namespace ConnectionLook {

enum class Seen {
    Nothing,  // nothing to read, and the stream goes on
    Bytes,    // bytes to read (its end may follow them: they are read first)
    Closed    // its client ended it, or reset it, or it failed: nothing will come of it
};

// A peek at the descriptor, never a read.
Seen At(int descriptor);

// Whether the bytes come so far hold a whole first message: a request frame, or a TLS record
// (a client's hello); a peek, never a read.
bool Whole(int descriptor);

}  // namespace ConnectionLook
