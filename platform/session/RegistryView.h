#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace KxRegSvr {

class Registry;

// What an outside component may read of the session: the databases, the current one, the
// reader's language, the message texts and the configuration variables. It offers nothing that
// changes the session and nothing of the logon (user name, passwords, connection), so handing
// it to an export server or a page script gives away no credentials. The session must outlive
// the view; a view over no session answers "" and empty lists.
class RegistryView final : public QObject {
    Q_OBJECT

public:
    explicit RegistryView(Registry* registry, QObject* parent = nullptr);

    // The name of the current database ("" when none).
    Q_INVOKABLE QString CurrentDatabase() const;
    // The names of the session's databases, in configuration order.
    Q_INVOKABLE QStringList Databases() const;
    // The title of database `name` ("" for an unknown one).
    Q_INVOKABLE QString DatabaseTitle(const QString& name) const;
    // The reader's language code, as "IT".
    Q_INVOKABLE QString Language() const;
    // The text of a 20000-series message in the reader's language.
    Q_INVOKABLE QString MessageText(qint32 number, const QString& argument = {}) const;
    // The value of configuration variable `name` in the reader's language; "" when not set.
    Q_INVOKABLE QString Variable(const QString& name) const;
    // `text` with its "$$NAME$$" configuration variables replaced.
    Q_INVOKABLE QString SubstituteVars(const QString& text) const;

private:
    Registry* registry_;
};

}  // namespace KxRegSvr
