// The transaction of a server's database as a client dataset sees it: the
// changes a provider accepted inside it count only once it commits, so the
// dataset keeps them until transactionEnded() tells how it ended (or the
// object is destroyed: rolled back). The database side (ServerDatabase, in
// data/sql) emits it. GUI thread only.
#pragma once

#include <QObject>

class ServerTransaction : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The transaction that was open has ended: committed or rolled back.
    void transactionEnded(bool committed);
};
