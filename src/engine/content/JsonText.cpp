#include "engine/content/JsonText.h"

#include "engine/content/JsonDoc.h"

#include <cstdint>
#include <fstream>
#include <set>
#include <system_error>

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
// the tree on the way. An open object's members and an open array's items
// wait in lists shared by every depth until the object or array closes; it
// is then made at its full size at once, so no object's list of members
// grows, and moves its pairs, as its keys come in. The lists keep their room
// from one object to the next.
class Reader {
public:
    using string_t = json::string_t;
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using binary_t = json::binary_t;

    Reader(std::string_view text, std::string_view label, std::vector<std::string>& faults)
        : text_(text), label_(label), faults_(faults) {}

    bool syntaxOk() const { return syntaxOk_; }
    // The whole document, once the parse is done.
    json& root() { return root_; }

    bool null() { return place(json(nullptr)); }
    bool boolean(bool v) { return place(json(v)); }
    bool number_integer(number_integer_t v) { return place(json(v)); }
    bool number_unsigned(number_unsigned_t v) { return place(json(v)); }
    bool number_float(number_float_t v, const string_t&) { return place(json(v)); }
    bool string(string_t& v) { return place(json(std::move(v))); }
    bool binary(binary_t& v) { return place(json::binary(std::move(v))); }
    bool start_object(std::size_t) {
        counted();
        open(true, members_.size());
        return true;
    }
    bool key(string_t& k) {
        Frame& f = frames_[depth_ - 1];
        if (!fresh(f, k)) faults_.push_back(fmt::format("{}: duplicate key \"{}\" in {}", label_, k, pointer()));
        ++f.count;
        members_.emplace_back(std::move(k), json());
        return true;
    }
    bool end_object() {
        const std::size_t first = frames_[--depth_].first;
        json made(json::value_t::object);
        auto& members = made.get_ref<json::object_t&>();
        members.reserve(members_.size() - first);
        for (std::size_t i = first; i < members_.size(); ++i)
            members.emplace_back(std::move(members_[i].first), std::move(members_[i].second));
        members_.resize(first);
        return settle(std::move(made));
    }
    bool start_array(std::size_t) {
        counted();
        open(false, items_.size());
        return true;
    }
    bool end_array() {
        const std::size_t first = frames_[--depth_].first;
        json made(json::value_t::array);
        auto& items = made.get_ref<json::array_t&>();
        items.reserve(items_.size() - first);
        for (std::size_t i = first; i < items_.size(); ++i) items.push_back(std::move(items_[i]));
        items_.resize(first);
        return settle(std::move(made));
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        auto [line, column] = lineColumn(text_, position);
        faults_.push_back(
            fmt::format("{}: syntax error at line {}, column {}: {}", label_, line, column, reason(ex.what())));
        syntaxOk_ = false;
        return false;
    }

private:
    // An object or array open at one depth. The frames stay made from one
    // object to the next at the same depth, so their sets keep their room.
    struct Frame {
        bool object = false;
        std::size_t first = 0;  // its first member in members_, or item in items_
        std::size_t count = 0;  // keys or items begun so far
        // Past kManyKeys an object's keys are looked up in this set.
        std::set<std::string, std::less<>> many;
    };
    static constexpr std::size_t kManyKeys = 24;

    void open(bool object, std::size_t first) {
        if (depth_ == frames_.size()) frames_.emplace_back();
        Frame& f = frames_[depth_++];
        f.object = object;
        f.first = first;
        f.count = 0;
        f.many.clear();
    }
    // Before each value: an array counts its items.
    void counted() {
        if (depth_ > 0 && !frames_[depth_ - 1].object) ++frames_[depth_ - 1].count;
    }
    // A scalar value, where it goes.
    bool place(json&& v) {
        counted();
        return settle(std::move(v));
    }
    // A finished value, where it goes: the member whose key came last, the
    // array's next item, or the whole document.
    bool settle(json&& v) {
        if (depth_ == 0)
            root_ = std::move(v);
        else if (frames_[depth_ - 1].object)
            members_.back().second = std::move(v);
        else
            items_.push_back(std::move(v));
        return true;
    }
    // False when `k` was given before in the innermost object.
    bool fresh(Frame& f, const std::string& k) {
        if (f.many.empty() && f.count < kManyKeys) {
            for (std::size_t i = f.first; i < members_.size(); ++i)
                if (members_[i].first == k) return false;
            return true;
        }
        if (f.many.empty())
            for (std::size_t i = f.first; i < members_.size(); ++i) f.many.insert(members_[i].first);
        return f.many.insert(k).second;
    }
    // Where the innermost object sits, as "/objects/2/components/0".
    std::string pointer() const {
        std::string out;
        for (std::size_t i = 0; i + 1 < depth_; ++i) {
            const Frame& f = frames_[i];
            out += '/';
            out += f.object ? members_[f.first + f.count - 1].first : std::to_string(f.count - 1);
        }
        return out.empty() ? std::string("/") : out;
    }

    std::string_view text_;
    std::string_view label_;
    std::vector<std::string>& faults_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;  // frames_[0, depth_) are open
    std::vector<std::pair<std::string, json>> members_;  // the open objects' members, outermost first
    std::vector<json> items_;                             // the open arrays' items, outermost first
    json root_;
    bool syntaxOk_ = true;
};

}  // namespace

std::optional<json> JsonText::parse(std::string_view text, std::string_view label, std::vector<std::string>& faults) {
    if (auto quick = parseQuickly(text)) return quick;
    return parseFully(text, label, faults);
}

std::optional<json> JsonText::parseQuickly(std::string_view text) {
    auto doc = JsonDoc::readQuickly(text);
    if (!doc) return std::nullopt;
    return toJson(doc->root());
}

std::optional<json> JsonText::parseFully(std::string_view text, std::string_view label,
                                         std::vector<std::string>& faults) {
    std::size_t before = faults.size();
    Reader reader(text, label, faults);
    const bool ok = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true, true);
    if (!reader.syntaxOk() || faults.size() != before) return std::nullopt;
    if (!ok) {
        faults.push_back(fmt::format("{}: syntax error", label));
        return std::nullopt;
    }
    return std::move(reader.root());
}

bool JsonText::readFile(const std::filesystem::path& file, std::string& text) {
    std::error_code ec;
    text.clear();
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // Read at the size the file has (a stream grown chunk by chunk would
    // copy a large file several times over), then whatever it has grown by.
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec) {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    char more[4096];
    while (in) {
        in.read(more, sizeof more);
        text.append(more, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

std::string_view JsonText::kindOf(const JsonNode& value) {
    switch (value.kind()) {
        case JsonNode::Kind::null: return "null";
        case JsonNode::Kind::boolean: return "a boolean";
        case JsonNode::Kind::integer:
        case JsonNode::Kind::unsigned_integer: return "an integer";
        case JsonNode::Kind::decimal: return "a decimal number";
        case JsonNode::Kind::string: return "a string";
        case JsonNode::Kind::array: return "an array";
        case JsonNode::Kind::object: return "a JSON object";
    }
    return "an unreadable value";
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
