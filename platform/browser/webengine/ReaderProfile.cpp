#include "platform/browser/webengine/ReaderProfile.h"

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "platform/browser/webengine/DvqScheme.h"

ReaderProfile& ReaderProfile::Instance() {
    static auto* instance = new ReaderProfile();
    return *instance;
}

QWebEngineProfile* ReaderProfile::Current() {
    if (current_ == nullptr) {
        // No storage name: off the record, nothing of it written to disk.
        current_ = new QWebEngineProfile();
        DvqScheme::Install(current_);
        // A link or an address let go on a page takes no pane anywhere, nor opens a window of
        // its own: only the reader's click on a link follows it, through the program's checks.
        current_->settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        pages_.insert(current_, 0);
    }
    return current_;
}

void ReaderProfile::Adopt(QWebEnginePage& page) {
    QWebEngineProfile* profile = page.profile();
    if (!pages_.contains(profile))
        return;
    ++pages_[profile];
    // Counted down when the page has gone; the profile outlives it.
    connect(&page, &QObject::destroyed, this, [this, profile] {
        auto count = pages_.find(profile);
        if (count == pages_.end())
            return;
        if (--count.value() <= 0 && profile != current_)
            release(profile);
    });
}

void ReaderProfile::Renew() {
    QWebEngineProfile* old = std::exchange(current_, nullptr);
    if (old == nullptr)
        return;
    // A page still on it (one printing, say) must not reach the last reader's data meanwhile.
    old->cookieStore()->deleteAllCookies();
    old->clearHttpCache();
    old->clearAllVisitedLinks();
    if (pages_.value(old) <= 0)
        release(old);
    emit Renewed();
}

void ReaderProfile::release(QWebEngineProfile* profile) {
    pages_.remove(profile);
    // Later: the page that counted it down is still being destroyed.
    profile->deleteLater();
}
