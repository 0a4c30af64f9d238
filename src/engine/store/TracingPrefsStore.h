#pragma once

#include "engine/store/PrefsStoreCore.h"

namespace vanride {

// The store as the game sees it while the run is traced: every write,
// delete and save goes to the store below and is reported to the trace.
// Installed only with a trace sink, so an untraced run pays nothing.
class TracingPrefsStore : public PrefsStoreCore {
public:
    explicit TracingPrefsStore(PrefsStoreCore& store) : store_(store) {}

    const Value* find(std::string_view key) const override { return store_.find(key); }
    void put(std::string_view key, Value value) override;
    void erase(std::string_view key) override;
    bool save() override;
    std::vector<PrefsEntry> entries() const override { return store_.entries(); }

private:
    PrefsStoreCore& store_;
};

}  // namespace vanride
