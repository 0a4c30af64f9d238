#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/content/LoadRun.h"

namespace vanride {

// The check pass: each class's own content checks (declared in its
// describe) on each of its components, after everything is bound and wired.

namespace {

// Names the component's file and object in each fault of its checks.
class Report final : public ContentReport {
public:
    Report(LoadRun& run, const std::string& file, const std::string& where, const std::string& cls)
        : run_(run), file_(file), where_(where), class_(cls) {}
    void fault(std::string_view field, std::string_view message) override {
        if (field.empty())
            run_.fault(file_, where_, fmt::format("{}: {}", class_, message));
        else
            run_.fault(file_, where_, fmt::format("{}.{}: {}", class_, field, message));
    }

private:
    LoadRun& run_;
    const std::string& file_;
    const std::string& where_;
    const std::string& class_;
};

}  // namespace

void LoadRun::checks(const Pending& p) {
    if (p.spec->checks.empty()) return;
    Report report(*this, files_[p.file].label, p.where, p.spec->name);
    for (const auto& check : p.spec->checks) check(*p.component, report);
}

}  // namespace vanride
