#pragma once

#include <QtGlobal>
#include <functional>

// Shows a mouse pointer for as long as it lives, then puts back the one that was there: on every
// path out of the procedure that made it. The setter shows a pointer (RunTime::Pointer...) and
// returns the previous one; an empty setter leaves the screen alone.
class ScreenPointerScope final {
public:
    using Setter = std::function<qint32(qint32 pointer)>;

    ScreenPointerScope(const Setter& setter, qint32 pointer);
    ~ScreenPointerScope();
    ScreenPointerScope(const ScreenPointerScope&) = delete;
    ScreenPointerScope& operator=(const ScreenPointerScope&) = delete;

private:
    Setter setter_;
    qint32 previous_ = 0;
};
