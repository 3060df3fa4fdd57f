/*
 * Holds one session on a loaded registry: it logs a user on, then answers for the session's
 * configuration, texts, parameter lists, server connection and remote files. LogonSession gathers
 * connection and credentials from switches, override and INI file, LogonFile takes them directly,
 * and both end in logonCore, which loads a new RegistryData, checks the password and swaps it in
 * for the old one. Text, font and database methods read that shared data_, so a logon or Logoff
 * changes their answers and ends references taken from it. Operations that can fail return true on
 * failure, with the error pushed by fail.
 */
#include "platform/session/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <future>
#include <system_error>

#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/SortTable.h"
#include "platform/rtx/UtilityCommandLine.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/ConnectionString.h"
#include "platform/session/LoginFormPort.h"
#include "platform/session/Password.h"
#include "platform/session/RegistryData.h"
#include "platform/session/RegistryLoader.h"
#include "platform/session/RemoteFileStore.h"
#include "platform/session/RemoteTransport.h"

namespace KxRegSvr {

namespace {

// A plain pointer that owns nothing: whoever calls SetInstance keeps the registry alive, and the
// destructor clears the pointer if it still names the dying object.
Registry* g_instance = nullptr;

const QString kRegistrySection = QStringLiteral("QREGISTRY");

// Pushes the error and returns true, the failure result, so that a caller can write "return
// fail(...)". Callers whose result is not such a bool discard it with a cast.
bool fail(qint32 number, const char* procedure, const QString& description) {
    KxRtxOle::Utility::ErrorArgs e;
    e.number = number;
    e.source = QStringLiteral("KxRegSvr.Registry.") + QLatin1String(procedure);
    e.description = description;
    KxRtxOle::Utility::ErrorPush(e);
    return true;
}

// Non-sort markers that catalogue texts carry around leading articles.
bool isNonSortMarker(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x88 || u == 0x89 || u == 0x98 || u == 0x9C;
}

QString dropNonSortMarkers(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isNonSortMarker(c))
            out.append(c);
    }
    return out;
}

// The name of a "NAME=value" item is the text before its first "=", so a value may hold further
// "=" signs; an item without one is all name.
QString itemName(const QString& item) {
    const qsizetype equals = item.indexOf(QLatin1Char('='));
    return (equals < 0 ? item : item.left(equals)).trimmed();
}

// A hash checked when the user name is unknown, so that a wrong name takes as long as a wrong
// password and the answer time does not tell which names exist.
const QString& dummyHash() {
    // Made once, on first use, by the same Password::Hash and so with the same cost limits as
    // other hashes it makes. A failure here is cleared from the pending errors because it says
    // nothing about the logon in progress.
    static const QString hash = [] {
        QString made;
        if (Password::Hash(QStringLiteral("-"), made))
            KxRtxOle::Utility::ErrorClear();
        return made;
    }();
    return hash;
}

}  // namespace

// data_ is non-null from here on: logonCore replaces it only with loaded data and Logoff with an
// empty object. The accessors rely on this and dereference it without a test.
Registry::Registry() : data_(std::make_unique<RegistryData>()) {}

Registry::~Registry() {
    if (g_instance == this)
        g_instance = nullptr;
}

Registry* Registry::Instance() {
    return g_instance;
}

void Registry::SetInstance(Registry* registry) {
    g_instance = registry;
}

// --- Logon -----------------------------------------------------------------------------

bool Registry::LogonSession(const QString& iniFile, const QString& section, qint32 options,
                            qint32 rights, const QString& appCode, const QString& commandText) {
    Q_UNUSED(options);
    Q_UNUSED(rights);
    Q_UNUSED(appCode);

    KxRtxOle::Collection<KxRtxOle::Utility::SwitchItem> switches;
    if (KxRtxOle::Utility::ParseCommandLine(commandText, switches))
        return fail(20000, "LogonSession", KxRtxOle::Utility::LastErrorDescription());
    // Keeps a missing switch (nullopt) apart from one given with an empty text, which matters
    // below where an empty switch still replaces the INI's value.
    auto value = [&](const char* name) -> std::optional<QString> {
        const QString key = QLatin1String(name);
        if (!switches.Exists(key))
            return std::nullopt;
        return switches.Item(key)->Desc;
    };

    // Tells the caller afterwards why a logon failed: it turns true when the address names no
    // registry file or the registry does not load, and stays false for a missing connection,
    // refused credentials or an unknown database.
    connectionFailed_ = false;
    KxRtxOle::IniStore store(iniFile);
    // The first non-empty source wins: the KXR switch, then the override set on this object, then
    // the INI file.
    QString connection = value("KXR").value_or(QString());
    if (connection.isEmpty())
        connection = connectionOverride_;
    if (connection.isEmpty())
        connection = IniConnection(store);
    if (connection.isEmpty()) {
        // What a librarian can mend: the file, and why it gave no connection.
        const QFileInfo file(store.FilePath());
        const QString reason =
            !file.exists() ? QCoreApplication::translate("Registry", "il file non esiste")
            : file.isDir() ? QCoreApplication::translate("Registry", "è una cartella, non un file")
            : !file.isReadable()
                ? QCoreApplication::translate("Registry",
                                              "il file non può essere letto (permesso negato)")
                : QCoreApplication::translate(
                      "Registry",
                      "non è impostato né \"URL\" né \"File\" della sezione \"QREGISTRY\"");
        return fail(20000, "LogonSession",
                    QCoreApplication::translate(
                        "Registry", "Nessuna connessione al registro nel file INI %1: %2.")
                        .arg(store.FilePath(), reason));
    }
    // Read from the INI file even when the connection itself came from the switch or the override.
    const QString dataFolder =
        KxRtxOle::Utility::GetSetting(kRegistrySection, QStringLiteral("DataDir"), {}, store);

    const ConnectionString parsed = ConnectionStringParse(connection);
    // The switches stand for the INI's credentials: a part they give need not decipher.
    const std::optional<QString> userSwitch = value("LOG");
    const std::optional<QString> passwordSwitch = value("PWD");
    if ((parsed.UserUnreadable && !userSwitch) || (parsed.PasswordUnreadable && !passwordSwitch))
        return fail(
            20000, "LogonSession",
            QCoreApplication::translate(
                "Registry", "Impossibile leggere le credenziali del registro nel file INI: %1")
                .arg(KxRtxOle::Utility::LastErrorDescription()));
    // What did not decipher is not used: its reason is no error of this logon.
    if (parsed.UserUnreadable || parsed.PasswordUnreadable)
        KxRtxOle::Utility::ErrorClear();
    const QString address = parsed.Url;
    QString user = parsed.UserName;
    QString password = parsed.Password;
    const bool ask = parsed.Ask;

    // A relative address counts from the INI file's folder, not from the working directory,
    // whichever source the connection came from.
    const QString path = RegistryFileOf(address, QFileInfo(store.FilePath()).absolutePath());
    if (path.isEmpty()) {
        connectionFailed_ = true;
        return fail(
            20000, "LogonSession",
            QCoreApplication::translate(
                "Registry", "Connessione al registro \"%1\": sono gestiti solo i file di registro.")
                .arg(address));
    }

    // A switch replaces the INI's part even when it is empty. An empty LOG therefore leaves no
    // user name, and the call below then requests the login form.
    if (userSwitch)
        user = *userSwitch;
    if (passwordSwitch)
        password = *passwordSwitch;
    const QString database = value("DB").value_or(QString());
    const QString config = value("CFG").value_or(QString());
    // "/ALONE" alone, or with any value but "0" and "False", works without the remote server.
    bool alone = false;
    if (auto v = value("ALONE"))
        alone = v->compare(QLatin1String("0")) != 0 &&
                v->compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;

    // The form appears only if the user name is empty too, so a LOG switch answers a connection
    // whose credentials are "<?>" without showing it.
    if (logonCore(path, dataFolder, user, password, database, config, ask || user.isEmpty(), alone,
                  address))
        return true;
    // Set after logonCore, which replaces logon_ with a fresh object and would wipe these two; a
    // failed logon leaves the old values in place.
    logon_.IniFile = iniFile;
    logon_.IniSection = section;
    return false;
}

// Logs on without INI file or switches: no data folder, no chosen profile, and the file path
// doubles as the connection name. The login form is used only when `user` is empty. The INI fields
// of logon_ stay empty afterwards.
bool Registry::LogonFile(const QString& registryFile, const QString& user, const QString& password,
                         const QString& database) {
    if (logonCore(registryFile, {}, user, password, database, {}, user.isEmpty(), false,
                  registryFile))
        return true;
    return false;
}

// Shows the login form once and splits its answer into the output arguments. True means that there
// is no form, that it could not be prepared, or that the reader cancelled; the outputs are then
// untouched.
bool Registry::askLogin(const RegistryData& data, QString& user, QString& password,
                        QString& database, const QString& refusal) {
    if (loginForm_ == nullptr)
        return fail(20000, "LogonSession",
                    QCoreApplication::translate("Registry", "Mancano i dati di accesso."));
    if (loginForm_->Prepare(LoginFormPort::kDatabaseList, QStringLiteral("Logon")))
        return true;
    // Has to follow Prepare, which takes away the refusal text of an earlier round.
    if (!refusal.isEmpty())
        loginForm_->ShowRefusal(refusal);
    QStringList names;
    for (const auto& db : data.Databases)
        names.append(db->Name);
    loginForm_->SetDatabases(names, -1);
    const QString answer = loginForm_->ShowModal();
    loginForm_->Close();
    if (answer.isEmpty())
        return fail(20000, "LogonSession",
                    QCoreApplication::translate("Registry", "Mancano i dati di accesso."));
    const QStringList parts = answer.split(QLatin1Char(','));
    user = parts.value(0);
    password = parts.value(1);
    // The database the caller passed in stands unless the reader chose one, since the third part
    // may be missing or empty.
    if (parts.size() > 2 && !parts.value(2).isEmpty())
        database = parts.value(2);
    return false;
}

// The first of the three variables that is not empty decides, in the usual locale precedence. With
// LC_ALL "C" and LANG "it_IT.UTF-8" the answer is "EN", because LANG is not reached.
QString Registry::LocaleTextLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value.startsWith(QLatin1String("it"), Qt::CaseInsensitive)
                       ? QStringLiteral("IT")
                       : QStringLiteral("EN");
    }
    return QStringLiteral("EN");
}

// Checks a password and, when whilePasswordCheck_ is set, uses the waiting time for that work. The
// check goes to a second thread and the work stays on the calling one, so it may touch objects
// bound to that thread.
bool Registry::passwordMatches(const QString& hash, const QString& password) const {
    if (!whilePasswordCheck_)
        return Password::Verify(hash, password);
    auto work = [this] {
        try {
            whilePasswordCheck_();
        } catch (...) {
            // The work only readies what comes later, which does it again when it is needed.
        }
    };
    std::future<bool> check;
    try {
        // The lambda copies hash and password, so the thread does not depend on the caller's
        // strings. The async policy forces a real thread; the default policy could defer the check
        // until get() and gain nothing.
        check = std::async(std::launch::async,
                           [hash, password] { return Password::Verify(hash, password); });
    } catch (const std::system_error&) {
        // No thread to be had: the check runs here, the work after it.
        const bool matches = Password::Verify(hash, password);
        work();
        return matches;
    }
    work();
    // Waits for the check if the work finished first. The work swallows its own exceptions, so the
    // result is collected on this path in every case.
    return check.get();
}

// Common end of both logons. Everything is built in the local `data`, so a failure at any step
// before the swap leaves a running session with its data_ and logon_. The user, password and
// database are taken by value because the login form rewrites them here.
bool Registry::logonCore(const QString& registryFile, const QString& dataFolder, QString user,
                         QString password, QString database, const QString& configName,
                         bool askCredentials, bool alone, const QString& connectionName) {
    QString error;
    std::unique_ptr<RegistryData> data =
        RegistryLoader::Load(registryFile, dataFolder, error, filesFolder_);
    if (!data) {
        connectionFailed_ = true;
        return fail(20000, "LogonSession", error);
    }

    // Remembered because `user` is filled in by the form: further down it decides whether a
    // refused password leads to another round or ends the logon.
    const bool asked = askCredentials && user.isEmpty();
    const QString databaseGiven = database;
    if (asked && askLogin(*data, user, password, database, {}))
        return true;

    // No user is known yet, so refusals are worded in the program's text language if the registry
    // has it, else in the registry's default language.
    const QString texts =
        data->Languages.contains(textLanguage_) ? textLanguage_ : data->DefaultLanguage();
    // One answer for an unknown name and a wrong password, and never the password itself.
    QString refusal = data->Messages.Text(QStringLiteral("LOG BAD PASSWORD MSG"), texts);
    if (refusal.isEmpty())
        refusal = data->Errors.Text(QStringLiteral("20023"), texts);
    if (refusal.isEmpty())
        refusal = QCoreApplication::translate("Registry", "Nome utente o password errati.");
    // Left in three ways: by a matching password, by a refusal of credentials that were passed in,
    // or by askLogin failing or being cancelled. An unknown name costs one check too, whose result
    // is discarded.
    for (;;) {
        const bool known = data->Users.Exists(user);
        if (!known)
            (void)passwordMatches(dummyHash(), password);
        else if (passwordMatches((*data->Users.Item(user))->Password, password))
            break;
        // Typed into the login form: the form says so and asks again; only its cancel ends the
        // logon, so nothing a reader types ends the program.
        if (!asked)
            return fail(20023, "LogonSession", refusal);
        user.clear();
        password.clear();
        // Goes back to the database of the call, so that one picked in a refused round does not
        // carry over into the next.
        database = databaseGiven;
        if (askLogin(*data, user, password, database, refusal))
            return true;
    }
    const UserEntry& entry = **data->Users.Item(user);

    // The first profile listed for the user is the default; a configuration named by the caller
    // must be among that user's own profiles, compared without case.
    QString profileName = entry.Profiles.value(0);
    if (!configName.isEmpty()) {
        if (!entry.Profiles.contains(configName, Qt::CaseInsensitive))
            return fail(20016, "LogonSession",
                        QCoreApplication::translate(
                            "Registry", "Il profilo \"%1\" non è disponibile per l'utente \"%2\".")
                            .arg(configName, entry.Name));
        profileName = configName;
    }
    // The order is the database given or typed, then the user's own, then the first in the
    // registry; Item counts from 1.
    if (database.isEmpty())
        database = entry.Database;
    if (database.isEmpty())
        database = (*data->Databases.Item(1))->Name;
    if (!data->Databases.Exists(database)) {
        QString text = data->Errors.Text(QStringLiteral("20016"), texts);
        // The registry's text is used only if it has a "%%" to take the name; otherwise the
        // built-in sentence is, so that the name is shown either way.
        text = text.contains(QLatin1String("%%"))
                   ? text.replace(QLatin1String("%%"), database)
                   : QCoreApplication::translate("Registry", "Database \"%1\" non trovato.")
                         .arg(database);
        return fail(20016, "LogonSession", text);
    }

    // Copies the profile, then puts the registry's messages into the copy. The other way round,
    // the copy would overwrite them.
    data->Config = **data->Profiles.Item(profileName);
    data->Config.Messages = data->Messages;
    data->User.UserName = entry.Name;
    data->User.Password = entry.Password;
    // `texts` cannot serve in both cases: when the registry lacks the program's language it holds
    // the registry's default, while the session should then follow the user's own language.
    data->User.LanguageCode = data->Languages.contains(textLanguage_) ? texts : entry.Language;
    data->User.Profile = data->Config.ConfigName;
    data->User.Languages = data->Languages;
    // Takes the spelling of the definition rather than the one typed, since names are found
    // without regard to case.
    data->Current = (*data->Databases.Item(database))->Name;

    // The new session replaces the old one only now that it is complete.
    if (loggedOn_)
        Logoff();
    data_ = std::move(data);
    loggedOn_ = true;
    alone_ = alone;
    connectionName_ = connectionName;
    logon_ = KxRegSvr::Logon();
    logon_.User = user;
    logon_.Password = password;
    logon_.Database = database;
    logon_.Alone = alone;
    // A store handed in through SetFileStore is kept. One is built from the registry's remote
    // files only when none exists or the present one came from a registry as well.
    if (!data_->RemoteFiles.isEmpty() && (!fileStore_ || storeFromRegistry_)) {
        fileStore_ = std::make_unique<FolderFileStore>(data_->RemoteFiles);
        storeFromRegistry_ = true;
    }
    return false;
}

// Closes the login form and answers true when no session came about, in line with true meaning
// failure.
bool Registry::LogonFinish() {
    LoginFormClose();
    return !loggedOn_;
}

// Ends the session and returns to an empty registry. Loan servers are released first, while
// connection and data still exist. References from Config, User, Databases and the like are
// invalid afterwards. The transport object survives for a later Connect, and so does a file store
// that was handed in.
void Registry::Logoff() {
    loanServers_.Clear();
    Disconnect();
    data_ = std::make_unique<RegistryData>();
    loggedOn_ = false;
    alone_ = false;
    logon_ = KxRegSvr::Logon();
    if (storeFromRegistry_) {
        fileStore_.reset();
        storeFromRegistry_ = false;
    }
}

bool Registry::LoggedOn() const {
    return loggedOn_;
}

QString Registry::ConnectionName() const {
    return connectionName_;
}

QString Registry::RegistryFile() const {
    return data_->File;
}

bool Registry::LoginFormPrepare(qint32 flags, const QString& text) {
    if (loginForm_ == nullptr)
        return fail(
            20000, "LoginFormPrepare",
            QCoreApplication::translate("Registry", "Non è disponibile una finestra di accesso."));
    return loginForm_->Prepare(flags, text);
}

void Registry::LoginFormClose() {
    if (loginForm_ != nullptr)
        loginForm_->Close();
}

void Registry::SetClientSetupHandlers(ClientSetupHandler dialog, ClientSetupHandler save) {
    setupDialog_ = std::move(dialog);
    setupSave_ = std::move(save);
}

bool Registry::ClientSetupDialog(KxRegSvr::Logon& logon, const QString& iniFile,
                                 const QString& section, bool& changed, qint32) {
    // Cleared before the handler test, so the caller reads "unchanged" when no dialog is
    // installed.
    changed = false;
    if (!setupDialog_)
        return fail(20024, "ClientSetupDialog",
                    QCoreApplication::translate("Registry",
                                                "Manca la finestra di configurazione del client."));
    return setupDialog_(logon, iniFile, section, changed);
}

bool Registry::ClientSetupSave(KxRegSvr::Logon& logon, const QString& iniFile,
                               const QString& section) {
    // The save handler shares its signature with the dialog's and needs this argument; its value
    // is dropped, as this method reports only success or failure.
    bool changed = false;
    if (!setupSave_)
        return fail(20024, "ClientSetupSave",
                    QCoreApplication::translate("Registry",
                                                "Manca la finestra di configurazione del client."));
    return setupSave_(logon, iniFile, section, changed);
}

// --- Session state -----------------------------------------------------------------------

ClientConfig& Registry::Config() {
    return data_->Config;
}

User& Registry::User() {
    return data_->User;
}

Databases& Registry::Databases() {
    return data_->Databases;
}

// Null when Current names no database of the registry, so callers have to test the result.
Database* Registry::CurrentDatabase() {
    const auto* found = data_->Databases.Find(data_->Current);
    return found != nullptr ? found->get() : nullptr;
}

const QString& Registry::CurrentDatabaseName() const {
    return data_->Current;
}

// An unknown name fails and leaves the current database as it was. The stored name is the
// definition's own spelling, whatever case the caller used.
bool Registry::SelectDatabase(const QString& name) {
    if (!data_->Databases.Exists(name))
        return fail(20016, "SelectDatabase", MessageText(20016, name));
    data_->Current = (*data_->Databases.Item(name))->Name;
    return false;
}

// Answers 0 when the database can be used, 1 when its folder is missing and 2 when the name is
// unknown, the last with an error pushed. A remote database counts as 0 as soon as a server is
// configured, without trying it; in a session that works alone its local folder is looked at
// instead.
qint32 Registry::DatabaseState(const QString& name) {
    if (!data_->Databases.Exists(name)) {
        (void)fail(20016, "DatabaseState", MessageText(20016, name));
        return 2;
    }
    const Database& db = **data_->Databases.Item(name);
    if (db.Remote && !RemoteServer().isEmpty())
        return 0;
    return QFileInfo(db.Folder).isDir() ? 0 : 1;
}

TextTable& Registry::Variables() {
    return data_->Variables;
}

LibraryDefs& Registry::Libraries() {
    return data_->Libraries;
}

const QStringList& Registry::Warnings() const {
    return data_->Warnings;
}

QStringList Registry::LoanDatabases() const {
    QStringList names;
    // Counts positions from 1 instead of using a range loop, because KeyOf needs the position for
    // an entry whose pointer is null.
    for (qint32 i = 1; i <= data_->Databases.Count(); ++i) {
        const auto& db = *data_->Databases.Item(i);
        // An entry without its definition keeps its key, so that the loans report it.
        names.append(db ? db->Name : data_->Databases.KeyOf(i).value_or(QString()));
    }
    return names;
}

// --- Texts ---------------------------------------------------------------------------------

QString Registry::ErrorText(qint32 number) const {
    return data_->Errors.Text(QString::number(number), data_->User.LanguageCode);
}

// Builds the text for an error number and its argument. "Base %% assente" with "ABC" gives "Base
// ABC assente"; a text without "%%" gets ": ABC" at its end; with no text at all, number 20016
// gives "Errore 20016: ABC".
QString Registry::MessageText(qint32 number, const QString& argument) const {
    QString text = ErrorText(number);
    if (text.isEmpty())
        text = QCoreApplication::translate("Registry", "Errore %1").arg(number);
    if (text.contains(QLatin1String("%%")))
        return text.replace(QLatin1String("%%"), argument);
    if (!argument.isEmpty())
        text += QStringLiteral(": ") + argument;
    return text;
}

// Tries the wanted language, the registry's default and the captions' own default, then falls back
// to the first entry. The result is thus empty only if there are no captions or the chosen entry
// is itself empty.
QString Registry::LocalizedText(const Captions& captions, const QString& language) const {
    if (captions.Items.Count() == 0)
        return {};
    for (const QString& key : {language, data_->DefaultLanguage(), captions.DefaultLanguage}) {
        if (!key.isEmpty() && captions.Items.Exists(key))
            return (*captions.Items.Item(key))->Desc;
    }
    return (*captions.Items.Item(1))->Desc;
}

// Answers a position counted from 1, and 0 only for an empty list. The order is the wanted
// language, the registry's default language, a file for any language, then simply the first file.
qint32 Registry::PickLanguageFile(const LanguageFiles& files, const QString& language) const {
    if (files.Count() == 0)
        return 0;
    auto find = [&](const QString& wanted) -> qint32 {
        qint32 position = 0;
        for (const auto& file : files) {
            ++position;
            if (file->Language.compare(wanted, Qt::CaseInsensitive) == 0)
                return position;
        }
        return 0;
    };
    if (!language.isEmpty()) {
        if (const qint32 p = find(language))
            return p;
    }
    if (const QString fallback = data_->DefaultLanguage(); !fallback.isEmpty()) {
        if (const qint32 p = find(fallback))
            return p;
    }
    if (const qint32 p = find(QString()))
        return p;
    return 1;
}

// Replaces each "$$NAME$$" by the item of that name, in one pass from left to right. Inserted
// values are not scanned again, so a value containing "$$" cannot start a further replacement.
// `replaced`, if given, also turns true for an unknown name.
QString Registry::SubstituteVars(const QString& text, const TextItems& items,
                                 bool* replaced) const {
    if (replaced != nullptr)
        *replaced = false;
    static const QString marker = QStringLiteral("$$");
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(marker, from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(marker, open + 2);
        // An opening marker without a partner ends the scan; `from` still stands before it, so the
        // tail is copied unchanged after the loop.
        if (close < 0)
            break;
        const QString name = text.mid(open + 2, close - open - 2);
        // Only a plausible name counts: "$$" pairs also occur in ordinary text and scripts, and
        // the program's own page placeholders ("$$DVQ@RESULT$$") carry an "@".
        bool plausible = !name.isEmpty() && name.size() <= 64 && name.trimmed() == name;
        for (const QChar ch : name) {
            if (!(ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('-') ||
                  ch == QLatin1Char('.') || ch == QLatin1Char(' ')))
                plausible = false;
        }
        // Moves on by a single character, since the real marker may overlap this one. In
        // "a$$$NAME$$" the first try reads "$NAME" and is rejected; "a$" is copied, and the next
        // try starts at the second "$" and finds "NAME".
        if (!plausible) {
            out += text.mid(from, open + 1 - from);
            from = open + 1;
            continue;
        }
        out += text.mid(from, open - from);
        if (items.Exists(name)) {
            const TextItem& item = **items.Item(name);
            // The session's language comes first, then the registry's default language, then the
            // item's text without a language.
            QString value = item.TextIn(data_->User.LanguageCode);
            if (value.isEmpty())
                value = item.TextIn(data_->DefaultLanguage());
            if (value.isEmpty())
                value = item.Desc;
            out += value;
        } else {
            out += QStringLiteral("??") + name + QStringLiteral("??");
        }
        if (replaced != nullptr)
            *replaced = true;
        from = close + 2;
    }
    out += text.mid(from);
    return out;
}

bool Registry::SetReservedVar(const QString& name, const QString& value) {
    if (name.trimmed().isEmpty())
        return fail(20018, "SetReservedVar", MessageText(20018, name));
    data_->Variables.Set(name, value);
    return false;
}

void Registry::EntityTableClear() {
    entities_.clear();
}

// Exactly one UTF-16 unit is accepted as the key, because HtmlEscape looks up unit by unit; a
// character outside the basic plane takes two and is refused. Adding the same character again
// replaces its entry.
bool Registry::EntityAdd(const QString& character, const QString& replacement) {
    if (character.size() != 1)
        return fail(20018, "EntityAdd", MessageText(20018, character));
    entities_.insert(character.at(0), replacement);
    return false;
}

// Entries from EntityAdd take precedence over the five built-in escapes, so an entry for "&" would
// displace "&amp;". Each character is handled once and the replacement is not escaped again; text
// that is already escaped, however, is escaped a second time.
QString Registry::HtmlEscape(const QString& text) const {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        const auto it = entities_.constFind(c);
        if (it != entities_.constEnd()) {
            out += it.value();
            continue;
        }
        switch (c.unicode()) {
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'"':
                out += QLatin1String("&quot;");
                break;
            case u'\'':
                out += QLatin1String("&#39;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

void Registry::PostProcessText(QString& text, qint32) const {
    text = dropNonSortMarkers(text);
}

QString Registry::ConvertText(const QString& text) const {
    return dropNonSortMarkers(text);
}

// Cooking here means only filling in the registry's variables within `value`; the object arguments
// are neither read nor set, and the answer is 0 in every case.
qint32 Registry::CookRecord(QObject*&, QString& value, qint32, QObject*&) const {
    value = SubstituteVars(value, data_->Variables.Items);
    return 0;
}

// Looks for a tag of the wanted language, then one for every language, then one of the registry's
// default language, and answers its field code, or 0 if none fits. Unlike PickLanguageFile it
// prefers the general entry to the default language and does not fall back to the first.
qint32 Registry::FormatCookTag(const FormatFields& cookTags, const QString& language) const {
    for (const QString& wanted : {language, QString(), data_->DefaultLanguage()}) {
        for (const auto& tag : cookTags) {
            if (tag->Language.compare(wanted, Qt::CaseInsensitive) == 0)
                return tag->Tag;
        }
    }
    return 0;
}

bool Registry::ApplyTranslation(const TranslationTable& table, QString& text) const {
    table.Apply(text);
    return false;
}

// Collects the sort tables an index names, in the order of its Sort list. A missing table gives -1
// with an error pushed, and `tables` is then untouched because the list is built apart. With a
// null `tables` the call merely checks that they exist. The reference argument is not written.
qint32 Registry::LoadSortTables(const Database& database, const IndexDef& index, qint32&, qint16,
                                SortTables* tables) const {
    SortTables found;
    for (const auto& ref : index.Sort) {
        if (!database.SortTables.Exists(ref->Text)) {
            (void)fail(20016, "LoadSortTables", MessageText(20016, ref->Text));
            return -1;
        }
        (void)found.Add(*database.SortTables.Item(ref->Text));
    }
    if (tables != nullptr)
        *tables = std::move(found);
    return 0;
}

// Name and size are taken over only when set, but bold, italic and underline are taken over each
// time: a description with no name and size 0 keeps the target's font yet still switches its bold
// off if its own is false.
bool Registry::ApplyFont(const FontDef& font, FontDef& target) const {
    if (!font.Name.isEmpty())
        target.Name = font.Name;
    if (font.Size > 0)
        target.Size = font.Size;
    target.Bold = font.Bold;
    target.Italic = font.Italic;
    target.Underline = font.Underline;
    return false;
}

// Puts the position of the chosen font, counted from 1, into `index`, with 0 for an empty list,
// and applies the font if a target is given. The order is the wanted language, a font for any
// language, the registry's default language, then the first font.
bool Registry::ApplyFont(const FontList& fonts, const QString& language, FontDef* target,
                         qint32& index) const {
    index = 0;
    for (const QString& wanted : {language, QString(), data_->DefaultLanguage()}) {
        qint32 position = 0;
        for (const auto& font : fonts) {
            ++position;
            if (font->Language.compare(wanted, Qt::CaseInsensitive) == 0) {
                index = position;
                break;
            }
        }
        if (index > 0)
            break;
    }
    if (index == 0 && fonts.Count() > 0)
        index = 1;
    if (index > 0 && target != nullptr)
        return ApplyFont(**fonts.Item(index), *target);
    return false;
}

// --- Parameter lists ---------------------------------------------------------------------

bool Registry::ParamParse(const QString& spec, QString& progId, QStringList& items) const {
    progId.clear();
    items.clear();
    const qsizetype comma = spec.indexOf(QLatin1Char(','));
    QString list;
    if (comma >= 0) {
        progId = spec.left(comma).trimmed();
        list = spec.mid(comma + 1);
    } else if (spec.contains(QLatin1Char('='))) {
        list = spec;
    } else {
        progId = spec.trimmed();
    }
    QString item;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i) == QLatin1Char(';')) {
            // A doubled ";" stands for one inside the value. The second is skipped here so that it
            // is not taken for a separator on the next turn.
            if (i + 1 < list.size() && list.at(i + 1) == QLatin1Char(';')) {
                item += QLatin1Char(';');
                ++i;
                continue;
            }
            if (!item.isEmpty())
                items.append(item);
            item.clear();
            continue;
        }
        item += list.at(i);
    }
    if (!item.isEmpty())
        items.append(item);
    return false;
}

// Positions count from 1, so that 0 can mean "not found"; ParamRemove uses that as its loop
// condition and subtracts 1 to reach the list element.
qint32 Registry::ParamFind(const QStringList& items, const QString& name) const {
    const QString wanted = name.trimmed();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (itemName(items[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<qint32>(i + 1);
    }
    return 0;
}

// Removes all items of that name, searching afresh after each removal because the positions shift.
// A name that does not occur is no error.
bool Registry::ParamRemove(QStringList& items, const QString& name) const {
    while (const qint32 at = ParamFind(items, name))
        items.removeAt(at - 1);
    return false;
}

// Accepts the name with or without its "=" at the end and refuses a blank one. The value is stored
// as it is; a ";" in it is doubled only when ParamCompose writes the list out.
bool Registry::ParamSet(QStringList& items, const QString& name, const QString& value) const {
    const QString bare = name.endsWith(QLatin1Char('=')) ? name.chopped(1) : name;
    if (bare.trimmed().isEmpty())
        return fail(20018, "ParamSet", MessageText(20018, name));
    const QString item = bare.trimmed() + QLatin1Char('=') + value;
    // Every item of that name takes the value: a second one further on would otherwise override
    // it for the component (a base folder of the entry's own instead of the program's).
    bool found = false;
    for (QString& existing : items) {
        if (itemName(existing).compare(bare.trimmed(), Qt::CaseInsensitive) == 0) {
            existing = item;
            found = true;
        }
    }
    if (!found)
        items.append(item);
    return false;
}

// The counterpart of ParamParse: "THIS" with "A=1;2" and "B=3" becomes "THIS,A=1;;2;B=3;". The
// comma is written even without items, and the parser ignores the closing ";".
QString Registry::ParamCompose(const QString& progId, const QStringList& items) const {
    QString out = progId + QLatin1Char(',');
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        QString escaped = item;
        escaped.replace(QLatin1String(";"), QLatin1String(";;"));
        out += escaped + QLatin1Char(';');
    }
    return out;
}

// Answers "THIS" in capitals however it was written. Other ProgIDs are looked up by their
// upper-case form, and one without an entry comes back as it was given.
QString Registry::ResolveProgId(const QString& spec) const {
    QString progId;
    QStringList items;
    (void)ParamParse(spec, progId, items);
    if (progId.compare(QLatin1String("THIS"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("THIS");
    return data_->ProgIds.value(progId.toUpper(), progId);
}

// Decodes "%25" and "%26" and leaves other escapes alone. The single pass keeps a decoded "%" from
// joining what follows: "%2526" becomes "%26" and not "&", which two successive replacements could
// produce.
void Registry::ExpandActionArg(QString& argument) const {
    QString out;
    out.reserve(argument.size());
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument.at(i) == QLatin1Char('%') && i + 2 < argument.size() &&
            argument.at(i + 1) == QLatin1Char('2')) {
            if (argument.at(i + 2) == QLatin1Char('5')) {
                out += QLatin1Char('%');
                i += 2;
                continue;
            }
            if (argument.at(i + 2) == QLatin1Char('6')) {
                out += QLatin1Char('&');
                i += 2;
                continue;
            }
        }
        out += argument.at(i);
    }
    argument = out;
}

// --- Remote server and files ---------------------------------------------------------------

const QString& Registry::RemoteServer() const {
    static const QString none;
    return alone_ ? none : data_->RemoteServer;
}

// The old connection is closed before its object is dropped. A null transport is accepted; Connect
// and SendRequest then fail with an error.
void Registry::SetTransport(std::unique_ptr<RemoteTransport> transport) {
    if (transport_)
        transport_->Disconnect();
    transport_ = std::move(transport);
}

// An open connection is kept and counts as success whatever server is named; Disconnect has to
// come first to change servers.
bool Registry::Connect(const QString& server) {
    if (!transport_)
        return fail(20000, "Connect",
                    QCoreApplication::translate("Registry",
                                                "Nessun collegamento al server di ricerca \"%1\".")
                        .arg(server));
    if (transport_->IsConnected())
        return false;
    return transport_->Connect(server);
}

bool Registry::SendRequest(qint32 command, QByteArray& packet) {
    if (!transport_ || !transport_->IsConnected())
        return fail(20000, "SendRequest",
                    QCoreApplication::translate("Registry",
                                                "Richiesta %1: non connesso al server di ricerca.")
                        .arg(command));
    if (!transport_->SendRequest(command, packet))
        return false;
    // The server words its refusal of a costly search, or of a row too long, for its log; the
    // reader is told in the session's language, when the registry has the text.
    const qint32 number = KxRtxOle::Utility::LastErrorNumber();
    if (number == kErrSearchTooCostly || number == kErrSearchRowTooLong) {
        const QString text = ErrorText(number);
        if (!text.isEmpty()) {
            KxRtxOle::Utility::ErrorClear();
            Err::Clear();
            return fail(number, "SendRequest", text);
        }
    }
    return true;
}

void Registry::Disconnect() {
    if (transport_)
        transport_->Disconnect();
}

// Clearing the flag marks the store as the caller's, so that neither Logoff nor the next logon
// replaces it. After a null store, a logon may build one from the registry again.
void Registry::SetFileStore(std::unique_ptr<RemoteFileStore> store) {
    fileStore_ = std::move(store);
    storeFromRegistry_ = false;
}

bool Registry::RemoteFileDate(const QString& remotePath, qint32, QDateTime& date, const QString&,
                              qint32) {
    // Made invalid first, so that a caller without a file store is not left with an earlier date.
    date = QDateTime();
    if (!fileStore_)
        return fail(20000, "RemoteFileDate",
                    QCoreApplication::translate("Registry", "Manca l'archivio dei file remoti."));
    return fileStore_->FileDate(remotePath, date);
}

bool Registry::RemoteFileDownload(qint32, const QString& remotePath, const QString& localTarget,
                                  const QString&, qint32 option, const QString&) {
    if (!fileStore_)
        return fail(20000, "RemoteFileDownload",
                    QCoreApplication::translate("Registry", "Manca l'archivio dei file remoti."));
    QString target = localTarget;
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With option 0 the target is a folder and the remote file's own name is added:
    // "pages\help.htm" into "/tmp/kx" is written to "/tmp/kx/help.htm". With any other option the
    // target is already the full file path.
    if (option == 0) {
        QString name = remotePath;
        // QFileInfo does not split at "\" on every platform, so the separators are unified before
        // the name is taken; the store still gets the remote path as it was written.
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        target = QDir(target).filePath(QFileInfo(name).fileName());
    }
    return fileStore_->FileDownload(remotePath, target);
}

// Finds the first source root under which `path` exists and returns that root as the registry
// spells it, not the full path. If none fits, `root` is left empty and the error is pushed.
bool Registry::ResolveSourceRoot(const QString& path, QString& root, bool) const {
    root.clear();
    QString relative = path;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    for (const QString& candidate : data_->SourceRoots) {
        // Root and path are joined without a separator, so a root has to end with "/". Cleaning
        // resolves ".." before the comparison: "/srv/src/" with "../src2/a" becomes "/srv/src2/a",
        // which does not lie under "/srv/src/" and is passed over.
        const QString full = QDir::cleanPath(candidate + relative);
        // Inside the root, not in a folder beside it whose name begins as the root's does.
        const QString folder = QDir::cleanPath(candidate);
        // The file system root is already "/" after cleaning; a second slash would make a prefix
        // that no cleaned path begins with.
        const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + u'/';
        if (full != folder && !full.startsWith(inside))
            continue;
        if (QFileInfo::exists(full)) {
            root = candidate;
            return false;
        }
    }
    return fail(20016, "ResolveSourceRoot", MessageText(20016, path));
}

}  // namespace KxRegSvr
