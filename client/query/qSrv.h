#pragma once

#include <QObject>

// The query server: the public class through which page scripts, loan servers and other clients
// run queries and walk records. The program keeps one for each session (qlcGlobals::QueryServer);
// a new one is usable at once, and releasing the last reference closes it.
class qSrv final : public QObject {
    Q_OBJECT

public:
    explicit qSrv(QObject* parent = nullptr);
    ~qSrv() override;

    // The database stubs: every database is opened by the session, so they do nothing. False.
    Q_INVOKABLE bool CloseDatabase();
};
