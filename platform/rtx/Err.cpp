#include "platform/rtx/Err.h"

#include <cerrno>

namespace Err {
namespace {

// The program runs its catalogue work on one thread; a helper thread still gets its own error.
KxRtxOle::ErrorInfo& current() {
    thread_local KxRtxOle::ErrorInfo error;
    return error;
}

}  // namespace

void Raise(qint32 number, const QString& source, const QString& description,
           const QString& helpFile, const QString& helpContext) {
    KxRtxOle::ErrorInfo info;
    info.number = number;
    info.source = source;
    info.description = description;
    info.helpFile = helpFile;
    info.helpContext = helpContext;
    info.dllError = errno;
    current() = std::move(info);
}

void Raise(const KxRtxOle::ErrorInfo& info) {
    current() = info;
}

void SetDllError(qint32 code) {
    current().dllError = code;
}

const KxRtxOle::ErrorInfo& Current() {
    return current();
}

qint32 Number() {
    return current().number;
}

QString Description() {
    return current().description;
}

void Clear() {
    current() = KxRtxOle::ErrorInfo{};
}

}  // namespace Err
