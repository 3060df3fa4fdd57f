#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QWebEnginePage;
class QWebEngineProfile;

// The page engine's store of one reader's session: an off-the-record profile (cookies, every
// kind of storage, the cache, HTTP authentication, visited links, all in memory) shared by the
// pages of that session. When the reader goes, the next pages take a new one, and the panes that
// stay give their pages up for new ones (Renewed); the old profile is emptied at once and
// deleted once no page uses it any more (the engine must not lose a profile under a live page).
// Main thread only.
class ReaderProfile final : public QObject {
    Q_OBJECT

public:
    // The one instance, made with the first call and never deleted: the engine tears down with
    // the application, after any static object would.
    static ReaderProfile& Instance();

    // The profile of the reader's session, made with the "dvq" scheme's handler on first call.
    QWebEngineProfile* Current();
    // A page made on one of these profiles: the profile lives at least as long as the page.
    void Adopt(QWebEnginePage& page);
    // The reader has gone: the next page takes a new profile. The old one forgets its cookies,
    // cache and visited links now, and goes with its last page.
    void Renew();

signals:
    // A new session's profile is the current one: pages on an older one should go.
    void Renewed();

private:
    ReaderProfile() = default;
    void release(QWebEngineProfile* profile);

    QWebEngineProfile* current_ = nullptr;
    // Pages alive on each profile.
    QHash<QWebEngineProfile*, int> pages_;
};
