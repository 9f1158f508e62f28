// The transaction interface that a server object may offer: the
// transaction of the server's database. Asked for at connect time by its
// identifier (AppServer::QueryInterface); a server object configured
// without it answers nullptr and callers then work without server
// transactions. Failures raise EDatabaseError.
#pragma once

#include <QObject>

class IDataBase {
public:
    virtual ~IDataBase() = default;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
};

#define IDataBase_iid "{D4DF9A01-C2B2-11D1-9EB1-0000E8D72C51}"
Q_DECLARE_INTERFACE(IDataBase, IDataBase_iid)
