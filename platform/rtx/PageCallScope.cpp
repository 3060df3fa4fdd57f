#include "platform/rtx/PageCallScope.h"

namespace KxRtxOle {

namespace {

// However many different errors a page brings up, no more boxes than these.
constexpr qsizetype kMostBoxesAPage = 16;

PageBoxes*& currentPage() {
    static PageBoxes* page = nullptr;
    return page;
}

}  // namespace

bool PageBoxes::FirstTime(const QString& key) {
    if (shown_.contains(key) || shown_.size() >= kMostBoxesAPage)
        return false;
    shown_.insert(key);
    return true;
}

PageCallScope::PageCallScope(PageBoxes& boxes) : previous_(currentPage()) {
    currentPage() = &boxes;
}

PageCallScope::~PageCallScope() {
    currentPage() = previous_;
}

PageBoxes* PageCallScope::Current() {
    return currentPage();
}

}  // namespace KxRtxOle
