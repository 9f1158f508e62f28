// src/controls, the styled controls' GUI-free side: the code table that
// code boxes fill their lists from. The style sets, the styled controls,
// their shared helpers and the code box are in widgets/.
//
// The in-memory code table: per classification name a list of entries
// (code, descriptive text, one extra value), created on first request and
// filled by a derived table's LoadItem hook. Code boxes fill their lists
// from it. GUI thread only.
#pragma once

#include "platform/Component.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class StringList;

// One entry.
class TCodeData {
public:
    TCodeData() = default;
    TCodeData(QString code, QString description, QVariant extra = {})
        : Code(std::move(code)), Description(std::move(description)), Extra(std::move(extra)) {}
    // Copies all three fields.
    void Assign(const TCodeData &source) { *this = source; }

    QString Code;
    QString Description;
    QVariant Extra;
};

// One classification and its entries (owned, in insertion order).
class TCodeItem {
public:
    explicit TCodeItem(QString classify) : Classify(std::move(classify)) {}
    ~TCodeItem();
    TCodeItem(const TCodeItem &) = delete;
    TCodeItem &operator=(const TCodeItem &) = delete;

    // True: codes compare byte for byte; false: without regard to letter case.
    bool ExactCompare = true;
    TCodeData Data;
    QString Classify;

    qsizetype count() const { return qsizetype(m_entries.size()); }
    TCodeData *at(qsizetype index) const;  // throws EListError when out of range
    // Appends an entry and returns it (owned by the classification).
    TCodeData *add(const QString &code, const QString &description, const QVariant &extra = {});
    // True when the code matches under this classification's comparison.
    bool sameCode(const QString &a, const QString &b) const;

private:
    std::vector<std::unique_ptr<TCodeData>> m_entries;
};

class TZCustomCode : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(bool CaseInSensitive READ CaseInSensitive WRITE setCaseInSensitive)
public:
    explicit TZCustomCode(Component *owner = nullptr);
    ~TZCustomCode() override;

    // Copied into each new classification's ExactCompare (true: exact codes).
    bool CaseInSensitive() const { return m_caseInSensitive; }
    void setCaseInSensitive(bool on) { m_caseInSensitive = on; }
    // One other component; cleared when it is removed.
    Component *LinkedComponent() const { return m_linked; }
    void setLinkedComponent(Component *component);
    // Set by AddClassify: did the classification exist already?
    bool ItemExisted() const { return m_itemExisted; }
    StringList *Names() const { return m_names; }

    int ItemCount() const { return int(m_items.size()); }
    TCodeItem *ItemAt(int index) const;  // throws EListError when out of range
    // First classification with that name, without regard to case; -1 if none.
    int IndexOfClassify(const QString &name) const;
    // The classification, created when absent; LoadItem runs in both cases.
    TCodeItem *AddClassify(const QString &name);

    // Replaces the list's contents when the classification exists (one
    // notification at the end); leaves it untouched otherwise.
    void GetCodes(const QString &name, StringList &list) const;
    void GetDescriptions(const QString &name, StringList &list) const;
    // Creates the classification if needed, then fills both lists.
    void GetCodeLists(const QString &name, StringList &codes, StringList &texts);

    virtual bool IsCode(const QString &name, const QString &code);
    virtual QString CodeToText(const QString &name, const QString &code);
    // Exact match on the text.
    virtual QString TextToCode(const QString &name, const QString &text);

protected:
    // Fills a classification; empty here.
    virtual void LoadItem(TCodeItem *item);
    void Notification(Component *component, Operation operation) override;

private:
    TCodeItem *lookUp(const QString &name);

    Component *m_linked = nullptr;
    bool m_caseInSensitive = true;
    bool m_itemExisted = false;
    std::vector<std::unique_ptr<TCodeItem>> m_items;
    StringList *m_names;
};
