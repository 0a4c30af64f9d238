// The scene files' reader: keys given twice are faults wherever they are,
// in small objects and large ones, and only then; its quick reader and its
// full one read every text the quick one takes to the same tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/JsonDoc.h"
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

using json = nlohmann::ordered_json;

// The same tree: the same kinds of value (an unsigned 1, a signed 1 and 1.0
// are three things here), the same keys in the same order, the same values.
::testing::AssertionResult same(const json& a, const json& b, const std::string& at = "/") {
    if (a.type() != b.type()) return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
    switch (a.type()) {
        case json::value_t::object: {
            if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
            auto ib = b.begin();
            for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
                if (ia.key() != ib.key()) return ::testing::AssertionFailure() << at << ": key " << ia.key() << " vs " << ib.key();
                if (auto r = same(ia.value(), ib.value(), at + ia.key() + "/"); !r) return r;
            }
            return ::testing::AssertionSuccess();
        }
        case json::value_t::array: {
            if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
            for (std::size_t i = 0; i < a.size(); ++i)
                if (auto r = same(a[i], b[i], at + std::to_string(i) + "/"); !r) return r;
            return ::testing::AssertionSuccess();
        }
        case json::value_t::number_float: {
            const double x = a.get<double>(), y = b.get<double>();
            if (x == y && std::signbit(x) == std::signbit(y)) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
        }
        default:
            if (a == b) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
    }
}

// Whatever the quick reader takes, the full one takes too, to the same tree.
::testing::AssertionResult readersAgree(const std::string& text) {
    std::vector<std::string> faults;
    const auto quick = JsonText::parseQuickly(text);
    const auto full = JsonText::parseFully(text, "T", faults);
    if (!quick) return ::testing::AssertionSuccess();
    if (!full) return ::testing::AssertionFailure() << "only the quick reader took it: " << faults.at(0);
    return same(*quick, *full);
}

TEST(JsonText, BothReadersReadEachTextAlike) {
    struct Case {
        const char* what;
        std::string text;
        bool quick;  // whether the quick reader takes it
        std::vector<std::string> faults;  // what parse says, the full reader's faults
    };
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const std::string deepish = std::string(100, '[') + "{\"a\": 1}" + std::string(100, ']');
    const std::vector<Case> cases = {
        {"a scene's kind of file", R"({"name": "S", "objects": [{"name": "A", "position": [1, -2.5, 3e2], "active": false,
             "components": [{"type": "T", "fields": {"x": null, "y": true, "s": "a b"}}]}]})", true, {}},
        {"comments of both kinds", "// the top\n{\"a\": /* one */ 1, // two\n\"b\": 2}\r// last", true, {}},
        {"a comment at the very end", "{}//", true, {}},
        {"whitespace everywhere", " \t\r\n{ \"a\" : [ 1 , 2 ] } \n", true, {}},
        {"empty containers", R"({"a": {}, "b": [], "c": [{}, []]})", true, {}},
        {"a scalar at the top", "42", true, {}},
        {"the short escapes", R"(["\" \\ \/ \b \f \n \r \t"])", true, {}},
        {"UTF-8 of two, three and four bytes", "[\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x90 \xED\x9F\xBF\"]", true, {}},
        {"integers at their ends", "[0, -0, 18446744073709551615, -9223372036854775808, 9223372036854775807]", true, {}},
        {"decimals", "[0.5, -0.0, 1E3, 1e-3, 2.5e+2, 1.7976931348623157e308, 4.9e-324, 0.1]", true, {}},
        {"nested deep", deepish, true, {}},
        {"past the quick reader's depth", deep, false, {}},
        {"a \\u escape", R"(["\u00e9\ud83d\ude90"])", false, {}},
        {"an integer past 64 bits", "[18446744073709551616, -9223372036854775809]", false, {}},
        {"a number past a double", "[1e400]", false,
         {"T: syntax error at line 1, column 6: [json.exception.out_of_range.406] number overflow parsing '1e400'"}},
        {"a byte-order mark", "\xEF\xBB\xBF{}", false, {}},
        {"a NUL in a comment", std::string("{\"a\": 1 // x\0y\n}", 16), false,
         {"T: syntax error at line 1, column 14: invalid literal; expected '}'"}},
        {"a key given twice, deep in the file", R"({"objects": [{"name": "A"}, {"name": "B", "fields": {"x": 1, "x": 2}}]})",
         false, {"T: duplicate key \"x\" in /objects/1/fields"}},
        {"a trailing comma", R"({"a": 1,})", false, {"T: syntax error at line 1, column 9: unexpected '}'; expected string literal"}},
        {"a leading zero", "[01]", false, {"T: syntax error at line 1, column 3: unexpected number literal; expected ']'"}},
        {"a bare point", "[1.]", false, {"T: syntax error at line 1, column 4: invalid number; expected digit after '.'"}},
        {"words that are not literals", "[nul]", false, {"T: syntax error at line 1, column 5: invalid literal"}},
        {"a literal run on", "[truex]", false, {"T: syntax error at line 1, column 6: invalid literal; expected ']'"}},
        {"a raw line break in a string", "[\"a\nb\"]", false,
         {"T: syntax error at line 1, column 3: invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n"}},
        {"a broken UTF-8 sequence", "[\"\xC3(\"]", false,
         {"T: syntax error at line 1, column 4: invalid string: ill-formed UTF-8 byte"}},
        {"an encoded surrogate", "[\"\xED\xA0\x80\"]", false,
         {"T: syntax error at line 1, column 4: invalid string: ill-formed UTF-8 byte"}},
        {"a comment that does not close", "{} /* open", false,
         {"T: syntax error at line 1, column 11: invalid comment; missing closing '*/'; expected end of input"}},
        {"a slash alone", "{} /", false,
         {"T: syntax error at line 1, column 5: invalid comment; expecting '/' or '*' after '/'; expected end of input"}},
        {"something after the value", "{} {}", false, {"T: syntax error at line 1, column 4: unexpected '{'; expected end of input"}},
        {"nothing at all", "  ", false, {"T: syntax error at line 1, column 3: unexpected end of input; expected '[', '{', or a literal"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonText::parseQuickly(c.text).has_value(), c.quick) << c.what;
        EXPECT_TRUE(readersAgree(c.text)) << c.what;
        std::vector<std::string> faults;
        const auto parsed = JsonText::parse(c.text, "T", faults);
        EXPECT_EQ(faults, c.faults) << c.what;
        EXPECT_EQ(parsed.has_value(), c.faults.empty()) << c.what;
    }
}

// The game's own files are what the quick reader is for: it reads each.
TEST(JsonText, TheQuickReaderReadsEveryFileOfTheGame) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VANRIDE_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(JsonText::parseQuickly(text.str())) << entry.path();
        EXPECT_TRUE(readersAgree(text.str())) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 10);
}

// A file is read whole, whatever its size; what is not a file is refused.
TEST(JsonText, AFileIsReadWholeAndAFolderOrNothingIsNot) {
    const auto dir = std::filesystem::temp_directory_path() / ("vanride-json-read-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string big;
    for (int i = 0; big.size() < 300000; ++i) big += "{\"k\": " + std::to_string(i) + "}\n";
    for (const std::string& content : {std::string(), std::string("{}"), std::string(4096, 'x'), big}) {
        std::ofstream(dir / "f.json", std::ios::binary) << content;
        std::string text = "left over";
        EXPECT_TRUE(JsonText::readFile(dir / "f.json", text)) << content.size();
        EXPECT_EQ(text, content) << content.size();
    }
    std::string text;
    EXPECT_FALSE(JsonText::readFile(dir, text));
    EXPECT_FALSE(JsonText::readFile(dir / "missing.json", text));
    std::filesystem::remove_all(dir);
}

// Texts a byte or a few away from a good file: wherever the quick reader
// takes one, the full one reads it to the same tree.
TEST(JsonText, TheReadersAgreeOnTextsChangedAtRandom) {
    const std::string good = "// a scene\n{\"name\": \"S\", /* its objects */ \"objects\": [{\"name\": \"A\\tB\", "
                             "\"position\": [1, -2.5, 3e2, -0, 0.25E-1], \"tag\": \"\xC3\xA9\", \"active\": true, "
                             "\"children\": [], \"components\": [{\"type\": \"T\", \"x\": null, \"y\": false}]}]}";
    ASSERT_TRUE(JsonText::parseQuickly(good));
    const std::string alphabet = "{}[]:,\"\\/*-+.0123456789eEtrufalsn \n\t\x01\x80\xC3\xA9\xED\xF0\xBF";
    std::mt19937 random(2027);
    int taken = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text = good;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int c = 0; c < changes && !text.empty(); ++c) {
            const std::size_t at = random() % text.size();
            const char ch = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: text.erase(at, 1); break;
                case 1: text.insert(at, 1, ch); break;
                default: text[at] = ch;
            }
        }
        if (JsonText::parseQuickly(text)) ++taken;
        ASSERT_TRUE(readersAgree(text)) << "trial " << trial << ": " << text;
    }
    // Some changes keep the file good (a digit for a digit, a letter in a
    // name): the quick reader must have taken some of them.
    EXPECT_GT(taken, 100);
}

// The loader's document reads every text as the full reader's tree does,
// whichever reader took it: the quick one's own document, or the full
// one's tree copied (a \u escape), however deep it nests.
TEST(JsonDoc, EachTextReadsAsTheFullReadersTree) {
    const std::vector<std::string> texts = {
        R"({"name": "S", "objects": [{"name": "A", "position": [1, -2.5, 3e2], "active": false, "tag": "a\tb",
            "components": [{"type": "T", "fields": {"x": null, "y": true, "s": "", "": {}, "n": [-0, 0.0, 18446744073709551615]}}]}]})",
        R"({"quick": "no", "name": "\u00e9\ud83d\ude90", "list": [{"name": 1}, {"name": "\u0041"}]})",
        "[-9223372036854775808, \"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]",
        std::string(300, '[') + std::string(300, ']'),
    };
    for (const std::string& text : texts) {
        std::vector<std::string> faults;
        const auto doc = JsonDoc::parse(text, "T", faults);
        const auto full = JsonText::parseFully(text, "T", faults);
        ASSERT_TRUE(doc && full) << text;
        EXPECT_TRUE(same(toJson(doc->root()), *full)) << text;
        EXPECT_TRUE(faults.empty()) << text;
    }
    // Far past any depth a recursive copy would survive.
    const int depth = 100000;
    const std::string deep = std::string(depth, '[') + "7" + std::string(depth, ']');
    std::vector<std::string> faults;
    const auto doc = JsonDoc::parse(deep, "T", faults);
    ASSERT_TRUE(doc);
    const JsonNode* at = &doc->root();
    int levels = 0;
    while (at->is_array() && at->size() == 1) {
        at = &(*at)[0];
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_TRUE(at->is_number_unsigned() && at->get<std::uint64_t>() == 7);
    // A fault is the full reader's, word for word.
    faults.clear();
    EXPECT_FALSE(JsonDoc::parse(R"({"a": [1, 2,]})", "T", faults));
    EXPECT_EQ(faults, std::vector<std::string>{"T: syntax error at line 1, column 13: unexpected ']'; expected '[', '{', or a literal"});
}

// What the loader asks of a document's values, and a document that keeps
// its text: its strings, short ones too, stay good wherever it is moved.
TEST(JsonDoc, AnswersAsTheTreeDoesAndKeepsItsText) {
    std::shared_ptr<const JsonDoc> kept;
    {
        std::string text = R"({"a": "b", "n": -1.5, "u": 3, "i": -3, "big": 1e300, "e": "x\ny", "o": {"a": [true, null]}})";
        std::vector<std::string> faults;
        auto doc = JsonDoc::parseKept(std::move(text), "T", faults);
        ASSERT_TRUE(doc);
        kept = std::make_shared<const JsonDoc>(std::move(*doc));
    }
    const JsonNode& root = kept->root();
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root.size(), 7u);
    EXPECT_EQ(root.find("a")->str(), "b");
    EXPECT_EQ(root.find("e")->get<std::string>(), "x\ny");
    EXPECT_TRUE(root.find("missing") == root.end());
    EXPECT_FALSE(root.contains("A"));
    // The same key in two objects is one string in the document.
    const JsonNode& inner = *root.find("o");
    EXPECT_EQ(inner.begin().key().data(), root.begin().key().data());
    const JsonNode& list = *inner.find("a");
    EXPECT_TRUE(list.is_array() && list.size() == 2 && list[0].get<bool>() && list[1].is_null());
    EXPECT_TRUE(list.find("a") == list.end());  // not an object: nothing found
    EXPECT_EQ(list[1].size(), 0u);
    EXPECT_EQ(root.find("a")->size(), 1u);
    // Numbers keep their kind and read as doubles, and are written back as
    // the tree writes them.
    EXPECT_TRUE(root.find("u")->is_number_unsigned());
    EXPECT_TRUE(root.find("i")->is_number_integer() && !root.find("i")->is_number_unsigned());
    EXPECT_TRUE(root.find("n")->is_number_float());
    EXPECT_EQ(root.find("i")->get<double>(), -3.0);
    EXPECT_EQ(root.find("i")->get<std::int64_t>(), -3);
    for (const char* key : {"n", "u", "i", "big"})
        EXPECT_EQ(root.find(key)->dump(), toJson(*root.find(key)).dump()) << key;
    EXPECT_EQ(root.find("n")->dump(), "-1.5");
    EXPECT_EQ(root.find("big")->dump(), "1e+300");
    EXPECT_EQ(JsonText::kindOf(*root.find("n")), "a decimal number");
    EXPECT_EQ(JsonText::kindOf(*root.find("u")), "an integer");
    EXPECT_EQ(JsonText::kindOf(inner), "a JSON object");
}

// A scene of many objects is a few blocks of memory, not one or more an
// object.
TEST(JsonDoc, AManyObjectSceneIsAFewBlocks) {
    std::string text = R"({"name": "Flat", "objects": [)";
    for (int i = 0; i < 20000; ++i)
        text += (i ? "," : "") + std::string(R"({"name": "o)") + std::to_string(i) +
                R"(", "components": [{"type": "T", "fields": {"target": "o0"}}]})";
    text += "]}";
    std::vector<std::string> faults;
    const auto doc = JsonDoc::parse(text, "T", faults);
    ASSERT_TRUE(doc);
    const JsonNode& objects = *doc->root().find("objects");
    ASSERT_EQ(objects.size(), 20000u);
    EXPECT_EQ(objects[19999].find("name")->str(), "o19999");
    EXPECT_LE(doc->blocks(), 3u);
}

}  // namespace
}  // namespace vanride
