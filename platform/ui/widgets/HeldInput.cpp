#include "platform/ui/widgets/HeldInput.h"

#include <QKeyEvent>
#include <algorithm>
#include <array>

namespace {

struct HeldKey {
    int type = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    quint64 timestamp = 0;
};

// The keys handed on and not yet asked for: a few seconds of a quick reader's typing, the oldest
// given up first.
std::array<HeldKey, 64>& HeldKeys() {
    static std::array<HeldKey, 64> keys{};
    return keys;
}

size_t& NextHeld() {
    static size_t next = 0;
    return next;
}

bool SameKey(const HeldKey& held, const QKeyEvent& key) {
    return held.timestamp != 0 && held.type == key.type() && held.key == key.key() &&
           held.modifiers == key.modifiers() && held.timestamp == key.timestamp();
}

}  // namespace

namespace HeldInput {

void Mark(const QKeyEvent& key) {
    // The program's own keys carry no time of the window system's: they are never the reader's.
    if (key.timestamp() == 0)
        return;
    std::array<HeldKey, 64>& keys = HeldKeys();
    keys[NextHeld()] = {key.type(), key.key(), key.modifiers(), key.timestamp()};
    NextHeld() = (NextHeld() + 1) % keys.size();
}

bool Take(const QKeyEvent& key) {
    std::array<HeldKey, 64>& keys = HeldKeys();
    const auto held = std::find_if(keys.begin(), keys.end(),
                                   [&key](const HeldKey& h) { return SameKey(h, key); });
    if (held == keys.end())
        return false;
    *held = {};
    return true;
}

}  // namespace HeldInput
