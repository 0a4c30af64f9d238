// The scene files' reader: keys given twice are faults wherever they are,
// in small objects and large ones, and only then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/JsonText.h"

namespace vanride {
namespace {

// {"k0": 0, ..., "k<n-1>": n-1} with `extra` added inside the braces.
std::string keys(int n, const std::string& extra = "") {
    std::string out = "{";
    for (int i = 0; i < n; ++i) out += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
    return out + extra + "}";
}

TEST(JsonText, KeysGivenTwiceAreFaultsInObjectsOfEverySize) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> faults;
    };
    const std::vector<Case> cases = {
        {"each object's keys are its own", R"({"a": {"x": 1, "y": 2}, "b": {"x": 3, "y": 4}, "c": [{"x": 5}, {"x": 6}]})",
         {}},
        {"a key again after a nested object", R"({"a": {"a": {"a": 1}}, "b": 2, "a": 3})", {"T: duplicate key \"a\" in /"}},
        {"in the second of two siblings", R"({"list": [{"x": 1}, {"y": 1, "y": 2}]})",
         {"T: duplicate key \"y\" in /list/1"}},
        {"a large object without one", keys(100), {}},
        {"a large object with one past its 24th key", keys(60, ", \"k41\": 0"), {"T: duplicate key \"k41\" in /"}},
        {"a large object with one of its first keys", keys(30, ", \"k0\": 0"), {"T: duplicate key \"k0\" in /"}},
        {"a large nested object, then a small one at its depth",
         "{\"a\": " + keys(40, ", \"k3\": 0") + ", \"b\": {\"k3\": 1, \"k4\": 2}}", {"T: duplicate key \"k3\" in /a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults;
        const auto parsed = JsonText::parse(c.text, "T", faults);
        EXPECT_EQ(faults, c.faults) << c.what;
        EXPECT_EQ(parsed.has_value(), c.faults.empty()) << c.what;
    }
}

TEST(JsonText, AParsedObjectKeepsItsKeysInTheFilesOrder) {
    std::vector<std::string> faults;
    const auto parsed = JsonText::parse(keys(30), "T", faults);
    ASSERT_TRUE(parsed) << (faults.empty() ? "" : faults[0]);
    int i = 0;
    for (const auto& [key, value] : parsed->items()) {
        EXPECT_EQ(key, "k" + std::to_string(i));
        EXPECT_EQ(value.get<int>(), i);
        ++i;
    }
    EXPECT_EQ(i, 30);
}

}  // namespace
}  // namespace vanride
