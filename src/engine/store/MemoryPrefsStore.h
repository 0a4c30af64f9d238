#pragma once

#include "engine/store/PrefsStoreCore.h"
#include "engine/store/PrefsValues.h"

namespace vanride {

// A store that lives in memory only: the store of tests and the fallback
// when no file can be used. save() always succeeds.
class MemoryPrefsStore : public PrefsStoreCore {
public:
    const Value* find(std::string_view key) const override { return findPref(values_, key); }
    void put(std::string_view key, Value value) override;
    void erase(std::string_view key) override;
    bool save() override;
    std::vector<PrefsEntry> entries() const override { return prefsEntries(values_); }

    int saveCount() const { return saves_; }

private:
    PrefsValues values_;
    int saves_ = 0;
};

}  // namespace vanride
