#pragma once

#include "platform/PrefsStore.h"

namespace vanride {

// The store as the game sees it while the run is traced: every write,
// delete and save goes to the store below and is reported to the trace.
// Installed only with a trace sink, so an untraced run pays nothing.
class TracingPrefsStore : public PrefsStore {
public:
    explicit TracingPrefsStore(PrefsStore& store) : store_(store) {}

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

private:
    PrefsStore& store_;
};

}  // namespace vanride
