#pragma once

#include <map>
#include <string>

#include "engine/store/PrefsValues.h"
#include "platform/PrefsStore.h"

namespace vanride {

// A store that lives in memory only: the store of tests and the fallback
// when no file can be used. save() always succeeds.
class MemoryPrefsStore : public PrefsStore {
public:
    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const override;
    float getFloat(std::string_view key, float fallback = 0) const override;
    std::string getString(std::string_view key, std::string_view fallback = {}) const override;
    void setInt(std::string_view key, std::int32_t value) override;
    void setFloat(std::string_view key, float value) override;
    void setString(std::string_view key, std::string_view value) override;
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    bool save() override;
    std::vector<PrefsEntry> entries() const override;

    int saveCount() const { return saves_; }

private:
    PrefsValues values_;
    int saves_ = 0;
};

}  // namespace vanride
