#pragma once

#include <QString>
#include <QStringList>

namespace KxRegSvr {

// The logged-on user (`Registry::User`).
class User final {
public:
    QString UserName;
    QString Password;       // hash; test with CheckPassword
    QString LanguageCode;   // upper-case, as "IT"
    QString Profile;        // name of the profile whose options became Registry::Config
    QStringList Languages;  // the languages the configuration offers

    // Makes `code` the user's language; true (pending error 20018) when the configuration does
    // not offer it.
    [[nodiscard]] bool SetLanguage(const QString& code);
    bool CheckPassword(const QString& typed) const;
};

}  // namespace KxRegSvr
