#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/session/ClientConfig.h"
#include "platform/session/Database.h"
#include "platform/session/FontDef.h"
#include "platform/session/LanguageFile.h"
#include "platform/session/LibraryDef.h"
#include "platform/session/LoanServerItem.h"
#include "platform/session/Logon.h"
#include "platform/session/TextTable.h"
#include "platform/session/User.h"

class QObject;

namespace KxRegSvr {

class LoginFormPort;
class RemoteFileStore;
class RemoteTransport;
class RegistryData;

// The session with the configuration registry: the logged-on user, the profile, the databases
// and their definitions, the texts and the remote server. The program creates one and hands it
// to the code that needs it; Instance() gives the program's one for code that has no other road
// to it (tests set their own).
//
// Failure flags are true on failure, with the reason as the pending error (KxRtxOle::Utility).
class Registry final {
public:
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    static Registry* Instance();
    static void SetInstance(Registry* registry);

    // --- Logon ---------------------------------------------------------------------------

    // Opens the session: reads the start switches (/ALONE /DB= /LOG= /PWD= /KXR= /CFG=) from
    // `commandText`, the registry connection ("URL", else "File", of section "QREGISTRY") from
    // the INI file (docs/registry.md), loads the registry file and checks user and password; with
    // no user given it asks through the login window. A wrong user name and a wrong password
    // fail alike (20023, the text of "LOG BAD PASSWORD MSG"), and the password appears in no
    // message. The option and rights words are accepted and not interpreted. On failure nothing
    // of the previous session changes; on success a previous session is logged off first.
    [[nodiscard]] bool LogonSession(const QString& iniFile, const QString& section, qint32 options,
                                    qint32 rights, const QString& appCode,
                                    const QString& commandText);
    // Opens the session on a registry file directly, with user and password: the core of
    // LogonSession (tools and tests).
    [[nodiscard]] bool LogonFile(const QString& registryFile, const QString& user,
                                 const QString& password, const QString& database = {});
    // A connection string that LogonSession takes in place of the INI file's own ("URL", else
    // "File"): what the reader typed into the login dialog, kept out of the INI file until a
    // logon with it has succeeded. Empty: the INI file's.
    void SetConnectionOverride(const QString& connection) { connectionOverride_ = connection; }
    // The folder that holds the registry's pages and templates in place of its own folder (the
    // retrieval server's files folder); empty: the registry's folder. Set before the logon.
    void SetFilesFolder(const QString& folder) { filesFolder_ = folder; }
    // Whether the last LogonSession failed because its connection led to no registry it could
    // read (a missing or damaged registry file, an address of a kind not served), as opposed to
    // refused credentials or a failure after the registry was read.
    bool ConnectionFailed() const { return connectionFailed_; }
    // The language a tool speaks (its command line's): the logon's refusals and the session's
    // texts come in it when the registry has it, whatever the user's own language. Empty: the
    // registry's first language before the logon, the user's after.
    void SetTextLanguage(const QString& code) { textLanguage_ = code.toUpper(); }
    // The language of the messages of the process's locale (LC_ALL, else LC_MESSAGES, else
    // LANG), for a command-line tool: "IT" for Italian, else "EN".
    static QString LocaleTextLanguage();
    // Ends the logon phase: closes the login window; true when no session is open.
    [[nodiscard]] bool LogonFinish();
    // Logs the session off: drops the loan servers, ends any remote exchange and forgets user,
    // profile and databases. Ending a remote request is Disconnect(), which leaves the session.
    void Logoff();
    bool LoggedOn() const;

    KxRegSvr::Logon& Logon() { return logon_; }
    // The registry connection the session came from, without credentials.
    QString ConnectionName() const;
    // The registry file the session loaded.
    QString RegistryFile() const;
    void SetLogFile(const QString& path) { logFile_ = path; }
    QString LogFile() const { return logFile_; }

    // The login window of the views; null when none is installed.
    void SetLoginFormPort(LoginFormPort* port) { loginForm_ = port; }
    [[nodiscard]] bool LoginFormPrepare(qint32 flags, const QString& text);
    LoginFormPort* LoginForm() const { return loginForm_; }
    void LoginFormClose();

    // Work of the program's own thread done while the password hash is checked on another (the
    // check takes a few hundredths of a second on purpose); the answer is awaited after it.
    // Called at every password check; it must not touch the session.
    void SetWhilePasswordCheck(std::function<void()> work) {
        whilePasswordCheck_ = std::move(work);
    }

    // The client set-up dialog and the saving of its INI section, supplied by the views.
    using ClientSetupHandler = std::function<bool(KxRegSvr::Logon& logon, const QString& iniFile,
                                                  const QString& section, bool& changed)>;
    void SetClientSetupHandlers(ClientSetupHandler dialog, ClientSetupHandler save);
    [[nodiscard]] bool ClientSetupDialog(KxRegSvr::Logon& logon, const QString& iniFile,
                                         const QString& section, bool& changed, qint32 flags);
    [[nodiscard]] bool ClientSetupSave(KxRegSvr::Logon& logon, const QString& iniFile,
                                       const QString& section);

    // --- Session state (empty objects while no session is open) ---------------------------

    ClientConfig& Config();
    KxRegSvr::User& User();
    KxRegSvr::Databases& Databases();
    // The current database; null while no session is open.
    Database* CurrentDatabase();
    const QString& CurrentDatabaseName() const;
    // Makes `name` current (case as configured); true (pending 20016) for an unknown name.
    [[nodiscard]] bool SelectDatabase(const QString& name);
    // 0 available, 1 not available (its folder is missing), 2 unknown (pending 20016).
    qint32 DatabaseState(const QString& name);
    // The configuration variables ("PATCHES" …); items' Desc is the value.
    TextTable& Variables();
    LibraryDefs& Libraries();
    // Every database name of the session, in order: the loans loader and the login window
    // walk it.
    QStringList LoanDatabases() const;
    LoanServerItems& LoanServers() { return loanServers_; }
    // What the session's registry file says that was taken though it may not mean what it
    // seems (RegistryData::Warnings); empty while no session is open.
    const QStringList& Warnings() const;

    // --- Texts ----------------------------------------------------------------------------

    // The text of a 20000-series message in the user's language; the argument replaces "%%"
    // (or is appended after ": " when the text has none).
    QString MessageText(qint32 number, const QString& argument = {}) const;
    // The registry's own text of message `number` in the user's language; "" when it has none.
    QString ErrorText(qint32 number) const;
    // The caption for `language`; else the default language's; else the first; else "".
    QString LocalizedText(const Captions& captions, const QString& language) const;
    // The 1-based position of the file for `language` (else the default language's, else one
    // for any language, else the first); 0 when the list is empty.
    qint32 PickLanguageFile(const LanguageFiles& files, const QString& language) const;
    // Replaces each "$$NAME$$" by the value of item NAME of `items` (the text in the user's
    // language for a per-language table); a name the items lack comes back as "??NAME??".
    // `replaced` is set true when a variable reference was met.
    QString SubstituteVars(const QString& text, const TextItems& items,
                           bool* replaced = nullptr) const;
    // Sets a reserved variable ("RSV_PRODUCTNAME" …) in Variables; true for an empty name.
    [[nodiscard]] bool SetReservedVar(const QString& name, const QString& value);

    // HTML escaping with the entity table that start-up loads; "&", "<", ">", '"' and "'" are
    // escaped even when the table lacks them, so that no text can open markup.
    void EntityTableClear();
    // Adds a replacement for one character; true when `character` is not one character.
    [[nodiscard]] bool EntityAdd(const QString& character, const QString& replacement);
    QString HtmlEscape(const QString& text) const;
    // Finishes an escaped value for a page: the non-sort markers (0x88/0x89, 0x98/0x9C) go.
    void PostProcessText(QString& text, qint32 flags) const;
    // The text as shown: the non-sort markers (0x88/0x89, 0x98/0x9C) removed.
    QString ConvertText(const QString& text) const;
    // Cooks a record's value for display (flag 4096 of the field getter): configuration
    // variables are replaced. 0 on success. `record` and `user` are handed back unchanged.
    qint32 CookRecord(QObject*& record, QString& value, qint32 flags, QObject*& user) const;
    // The field code that holds the cooked text for `language`; 0 when none.
    qint32 FormatCookTag(const FormatFields& cookTags, const QString& language) const;
    [[nodiscard]] bool ApplyTranslation(const TranslationTable& table, QString& text) const;
    // Fills `tables` (when given) with the index's sort tables in order; 0 on success, -1 (20016)
    // when the index names a sort table the database lacks. `keys` and `mode` are accepted for
    // the callers' sake and left as they are.
    qint32 LoadSortTables(const Database& database, const IndexDef& index, qint32& keys,
                          qint16 mode, SortTables* tables) const;

    // Copies a font description into `target` (only what it sets).
    [[nodiscard]] bool ApplyFont(const FontDef& font, FontDef& target) const;
    // Picks the font for `language` from a list; `index` is its 1-based position, 0 when none.
    [[nodiscard]] bool ApplyFont(const FontList& fonts, const QString& language, FontDef* target,
                                 qint32& index) const;

    // --- Parameter lists: "PROGID,NAME=value;NAME=value;" ----------------------------------

    // Splits a spec into its ProgID part (text before the first ",") and its items (";"
    // separated, ";;" stands for a ";" inside an item; empty items dropped). A spec without ","
    // is all ProgID unless it holds "=", then all items.
    [[nodiscard]] bool ParamParse(const QString& spec, QString& progId, QStringList& items) const;
    // 1-based position of the first item named `name` (without case); 0 when none.
    qint32 ParamFind(const QStringList& items, const QString& name) const;
    [[nodiscard]] bool ParamRemove(QStringList& items, const QString& name) const;
    // Replaces the value of every item named `name`, or appends "NAME=value".
    [[nodiscard]] bool ParamSet(QStringList& items, const QString& name,
                                const QString& value) const;
    QString ParamCompose(const QString& progId, const QStringList& items) const;
    // The ProgID under which a format server is created: the spec's ProgID part mapped through
    // the registry's "progIds" aliases ("THIS" stays "THIS").
    QString ResolveProgId(const QString& spec) const;
    // Undoes the escapes that query pages write ("%25" -> "%", "%26" -> "&"), in place.
    void ExpandActionArg(QString& argument) const;

    // --- Remote server and files ----------------------------------------------------------

    // The remote retrieval server's name ("" = none).
    const QString& RemoteServer() const;
    void SetTransport(std::unique_ptr<RemoteTransport> transport);
    RemoteTransport* Transport() const { return transport_.get(); }
    [[nodiscard]] bool Connect(const QString& server);
    [[nodiscard]] bool SendRequest(qint32 command, QByteArray& packet);
    // Ends the remote exchange; the session stays open.
    void Disconnect();

    void SetFileStore(std::unique_ptr<RemoteFileStore> store);
    RemoteFileStore* FileStore() const { return fileStore_.get(); }
    [[nodiscard]] bool RemoteFileDate(const QString& remotePath, qint32 option, QDateTime& date,
                                      const QString& reserved1 = {}, qint32 reserved2 = 0);
    // Option 0: `localTarget` is a folder (the file keeps its name); option 3: a file path.
    [[nodiscard]] bool RemoteFileDownload(qint32 kind, const QString& remotePath,
                                          const QString& localTarget, const QString& reserved1 = {},
                                          qint32 option = 3, const QString& reserved2 = {});
    // The configured source root in which `path` exists ("sourceRoots" of the registry).
    [[nodiscard]] bool ResolveSourceRoot(const QString& path, QString& root, bool option) const;

private:
    bool logonCore(const QString& registryFile, const QString& dataFolder, QString user,
                   QString password, QString database, const QString& configName,
                   bool askCredentials, bool alone, const QString& connectionName);
    // The login form; `refusal`, when not empty, tells why it asks again.
    bool askLogin(const RegistryData& data, QString& user, QString& password, QString& database,
                  const QString& refusal);
    bool passwordMatches(const QString& hash, const QString& password) const;

    std::unique_ptr<RegistryData> data_;  // never null: an empty one while logged off
    bool loggedOn_ = false;
    bool alone_ = false;
    QString connectionName_;
    QString connectionOverride_;
    QString filesFolder_;
    bool connectionFailed_ = false;
    QString textLanguage_;
    KxRegSvr::Logon logon_;
    QString logFile_;
    LoanServerItems loanServers_;
    QHash<QChar, QString> entities_;
    bool storeFromRegistry_ = false;
    std::unique_ptr<RemoteTransport> transport_;
    std::unique_ptr<RemoteFileStore> fileStore_;
    LoginFormPort* loginForm_ = nullptr;
    std::function<void()> whilePasswordCheck_;
    ClientSetupHandler setupDialog_;
    ClientSetupHandler setupSave_;
};

}  // namespace KxRegSvr
