// A provider that passes everything on to a real one and counts the
// cursors it opens, for the tests that check how often a query runs.
#pragma once

#include "data/Provider.h"

#include <memory>

namespace datatest {

class CountingProvider : public Provider {
public:
    explicit CountingProvider(Provider *inner) : m_inner(inner) {}
    QVariant DataRequest(const QVariant &data) override { return m_inner->DataRequest(data); }
    std::unique_ptr<ProviderCursor> openCursor(const Params &params, const QString &text) override
    {
        ++opens;
        return m_inner->openCursor(params, text);
    }
    ApplyResult ApplyUpdates(const Delta &delta, int maxErrors) override
    {
        return m_inner->ApplyUpdates(delta, maxErrors);
    }
    int opens = 0;

private:
    Provider *m_inner;
};

} // namespace datatest
