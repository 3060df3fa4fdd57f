#pragma once

#include <sodium.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

// A small registry written into a temporary folder: one database "DB" with one index, table,
// browse, page and menu, two languages, one user "reader" with the password "secret".
namespace SessionFixture {

// The fixture's hashes use libsodium's least limits: a logon verifies with the limits written in
// the hash, so a test logs on in well under a millisecond instead of a large part of a second.
// The program's own hashes (Password::Hash) keep their 19 MiB and two passes; DefinitionsTest
// checks those.
inline QString hashOf(const QString& password) {
    if (sodium_init() < 0)
        return {};
    const QByteArray plain = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0)
        return {};
    return QString::fromLatin1(out);
}

inline const QString& readerHash() {
    static const QString hash = hashOf(QStringLiteral("secret"));
    return hash;
}

inline QJsonObject minimal() {
    const QString json = QStringLiteral(R"({
  "Format": 1,
  "Name": "Fixture",
  "Languages": ["IT", "EN"],
  "Variables": {"PATCHES": "464=IDN", "GREETING": {"IT": "Ciao", "EN": "Hello"}},
  "ProgIds": {"UNIMARC": "KXFMT.Unimarc"},
  "Messages": {
    "CLI SHUTDOWN": {"IT": "Chiudere?", "EN": "Close?"},
    "ONLY ITALIAN": {"IT": "Solo italiano"},
    "LOG BAD PASSWORD MSG": {"IT": "Credenziali errate.", "EN": "Wrong credentials."}
  },
  "Errors": {
    "20016": {"IT": "Definizione non trovata: %%", "EN": "Definition not found: %%"},
    "20024": {"IT": "Operazione non possibile."},
    "20033": {"IT": "Il catalogo %% non è disponibile.", "EN": "The catalogue %% is not available."}
  },
  "Databases": [{
    "Name": "DB",
    "Folder": "catalog",
    "FilePrefix": "DB",
    "SortTables": [{"Name": "STD", "Table": {"base": "default"}}],
    "Indexes": [
      {"Name": "TITLES", "Code": "TIT", "Sort": ["STD"]},
      {"Name": "RECORDS", "Code": "REC", "Style": 2,
       "Fields": [{"Tag": 200, "Name": "TITLE", "Semantic": 18}]}
    ],
    "Tables": [{"Name": "RECORDS", "Table": "RECORDS",
                "Formats": [{"Captions": "Full", "Default": true}]}],
    "Browses": [{"Name": "TITLES", "IndexName": "TITLES", "ActionArg": "RECORDS"}],
    "Pages": [{"Name": "HELP", "HtmlFiles": {"IT": "pages/help_it.htm", "EN": "pages/help_en.htm"}}],
    "Menus": [{"Name": "HOME", "HtmlFiles": "pages/home.htm"}]
  }],
  "Profiles": [{"Name": "READER", "WindowFlags": 16}],
  "Users": [{"Name": "reader", "Password": "HASH", "Language": "IT", "Profiles": ["READER"]}]
})");
    QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    QJsonObject user = root[QStringLiteral("Users")].toArray()[0].toObject();
    user[QStringLiteral("Password")] = readerHash();
    root[QStringLiteral("Users")] = QJsonArray{user};
    return root;
}

// Writes `root` (or raw text) as registry.json with the page files beside it.
inline QString write(const QTemporaryDir& dir, const QJsonObject& root,
                     const QByteArray& raw = {}) {
    QDir(dir.path()).mkpath(QStringLiteral("pages"));
    QDir(dir.path()).mkpath(QStringLiteral("catalog"));
    for (const char* page : {"pages/help_it.htm", "pages/help_en.htm", "pages/home.htm"}) {
        QFile f(dir.filePath(QLatin1String(page)));
        if (f.open(QIODevice::WriteOnly))
            f.write("<html></html>");
    }
    const QString path = dir.filePath(QStringLiteral("registry.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(raw.isEmpty() ? QJsonDocument(root).toJson() : raw);
    return path;
}

}  // namespace SessionFixture
