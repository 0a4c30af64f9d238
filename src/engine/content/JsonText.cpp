#include "engine/content/JsonText.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace vanride {

using json = nlohmann::ordered_json;

namespace {

// Line and column (1-based, in bytes) of the character the parser stopped
// at. The parser's position is one past the last character it read, and it
// has often read the whitespace after a bad token, so step back onto the
// token itself.
std::pair<std::size_t, std::size_t> lineColumn(std::string_view text, std::size_t position) {
    std::size_t at = position > 0 ? position - 1 : 0;
    if (at > text.size()) at = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (at > 0 && at < text.size() && blank(text[at])) --at;
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return {line, at - lineStart + 1};
}

// The parser's own text is "[json.exception...] parse error at ...: syntax
// error while parsing value - invalid literal; last read: '...'; expected
// ..."; keep only what went wrong and what was expected.
std::string reason(std::string_view what) {
    std::string s(what);
    if (auto dash = s.find(" - "); dash != std::string::npos) s = s.substr(dash + 3);
    if (auto lastRead = s.find("; last read: '"); lastRead != std::string::npos) {
        auto end = s.find("'; ", lastRead + 14);
        if (end != std::string::npos)
            s.erase(lastRead, end + 1 - lastRead);
        else
            s.erase(lastRead);
    } else if (s.starts_with("last read: '")) {
        auto end = s.find("'; ");
        s = end == std::string::npos ? std::string("invalid input") : s.substr(end + 3);
    }
    return s;
}

// Walks the file once: finds syntax errors and keys given twice, and builds
// the tree on the way (the library's own tree builder, fed the same events).
class Checker : public json::json_sax_t {
public:
    Checker(std::string_view text, std::string_view label, std::vector<std::string>& faults, json& result)
        : text_(text), label_(label), faults_(faults), dom_(result, false) {}

    bool syntaxOk() const { return syntaxOk_; }

    bool null() override { return value() && dom_.null(); }
    bool boolean(bool v) override { return value() && dom_.boolean(v); }
    bool number_integer(number_integer_t v) override { return value() && dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return value() && dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) override { return value() && dom_.number_float(v, s); }
    bool string(string_t& v) override { return value() && dom_.string(v); }
    bool binary(binary_t& v) override { return value() && dom_.binary(v); }
    bool start_object(std::size_t n) override {
        value();
        push(true);
        return dom_.start_object(n);
    }
    bool key(string_t& k) override {
        Frame& f = frames_[depth_ - 1];
        if (!f.fresh(k)) faults_.push_back(fmt::format("{}: duplicate key \"{}\" in {}", label_, k, pointer()));
        f.key = k;
        return dom_.key(k);
    }
    bool end_object() override {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) override {
        value();
        push(false);
        return dom_.start_array(n);
    }
    bool end_array() override {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        auto [line, column] = lineColumn(text_, position);
        faults_.push_back(
            fmt::format("{}: syntax error at line {}, column {}: {}", label_, line, column, reason(ex.what())));
        syntaxOk_ = false;
        return false;
    }

private:
    // An object or array open at one depth. The frames stay made from one
    // object to the next at the same depth, so a file of many small objects
    // reuses their room for the keys instead of allocating it anew.
    struct Frame {
        bool object = false;
        // An object's keys so far; past kManyKeys they are looked up in the set.
        std::vector<std::string> keys;
        std::set<std::string, std::less<>> many;
        std::string key;
        std::size_t next = 0;  // arrays: index of the next element

        static constexpr std::size_t kManyKeys = 24;
        // False when `k` was given before in this object.
        bool fresh(const std::string& k) {
            if (many.empty() && keys.size() < kManyKeys) {
                if (std::find(keys.begin(), keys.end(), k) != keys.end()) return false;
                keys.push_back(k);
                return true;
            }
            if (many.empty()) many.insert(keys.begin(), keys.end());
            return many.insert(k).second;
        }
    };
    void push(bool object) {
        if (depth_ == frames_.size()) frames_.emplace_back();
        Frame& f = frames_[depth_++];
        f.object = object;
        f.keys.clear();
        f.many.clear();
        f.key.clear();
        f.next = 0;
    }
    // Called before each value: an array counts its elements.
    bool value() {
        if (depth_ > 0 && !frames_[depth_ - 1].object) ++frames_[depth_ - 1].next;
        return true;
    }
    // Where the current object sits, as "/objects/2/components/0".
    std::string pointer() const {
        std::string out;
        for (std::size_t i = 0; i + 1 < depth_; ++i) {
            const Frame& f = frames_[i];
            out += '/';
            out += f.object ? f.key : std::to_string(f.next - 1);
        }
        return out.empty() ? std::string("/") : out;
    }

    std::string_view text_;
    std::string_view label_;
    std::vector<std::string>& faults_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;  // frames_[0, depth_) are open
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    bool syntaxOk_ = true;
};

}  // namespace

std::optional<json> JsonText::parse(std::string_view text, std::string_view label, std::vector<std::string>& faults) {
    std::size_t before = faults.size();
    json value;
    Checker checker(text, label, faults, value);
    const bool ok = json::sax_parse(text.begin(), text.end(), &checker, json::input_format_t::json, true, true);
    if (!checker.syntaxOk() || faults.size() != before) return std::nullopt;
    if (!ok || value.is_discarded()) {
        faults.push_back(fmt::format("{}: syntax error", label));
        return std::nullopt;
    }
    return value;
}

std::string_view JsonText::kindOf(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a decimal number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "a JSON object";
        default: return "an unreadable value";
    }
}

}  // namespace vanride
