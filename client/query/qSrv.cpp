#include "client/query/qSrv.h"

qSrv::qSrv(QObject* parent) : QObject(parent) {}

qSrv::~qSrv() {
    (void)CloseDatabase();
}

bool qSrv::CloseDatabase() {
    return false;
}
