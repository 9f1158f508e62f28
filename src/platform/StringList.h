// An ordered list of strings with change notification and update
// suspension: changed() fires once per change, or once at the end of the
// outermost beginUpdate()/endUpdate() pair when anything changed inside it.
#pragma once

#include <QObject>
#include <QStringList>

class StringList : public QObject {
    Q_OBJECT
public:
    explicit StringList(QObject *parent = nullptr) : QObject(parent) {}

    const QStringList &strings() const { return m_items; }
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString &at(qsizetype index) const;  // throws EListError when out of range
    qsizetype indexOf(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    void append(const QString &text);
    void insert(qsizetype index, const QString &text);
    void set(qsizetype index, const QString &text);
    void removeAt(qsizetype index);
    void clear();
    void assign(const QStringList &items);

    void beginUpdate() { ++m_updateCount; }
    void endUpdate();
    int updateCount() const { return m_updateCount; }

    // Keeps the list's notifications held back for one scope, also on error.
    class UpdateGuard {
    public:
        explicit UpdateGuard(StringList &list) : m_list(list) { m_list.beginUpdate(); }
        ~UpdateGuard() { m_list.endUpdate(); }
        UpdateGuard(const UpdateGuard &) = delete;
        UpdateGuard &operator=(const UpdateGuard &) = delete;

    private:
        StringList &m_list;
    };

Q_SIGNALS:
    void changed();

private:
    void touch();
    void checkIndex(qsizetype index, qsizetype limit) const;

    QStringList m_items;
    int m_updateCount = 0;
    bool m_pending = false;
};
