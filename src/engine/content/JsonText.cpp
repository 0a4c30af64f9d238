#include "engine/content/JsonText.h"

#include <charconv>
#include <cmath>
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

// The common case, quickly: a file of plain JSON (comments allowed) read in
// one pass over the text, with nothing of a general parser's machinery in
// the way. It takes only what it knows to be right and reads it exactly as
// the full reader does; at anything else (a syntax error, a key given twice,
// a \u escape, a number it cannot hold as read, a byte-order mark, nesting
// past kDeep) it stops, and the whole file goes to the full reader, which
// finds and names every fault.
class QuickReader {
public:
    explicit QuickReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool read(json& out) { return value(out, 0) && blank() && p_ == end_; }

private:
    static constexpr int kDeep = 256;
    static constexpr std::size_t kManyKeys = 24;

    // Skips whitespace and comments; false at a comment that does not close
    // or a '/' that opens none.
    bool blank() {
        while (p_ != end_) {
            const char c = *p_;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++p_;
            } else if (c == '/') {
                if (end_ - p_ < 2) return false;
                // A NUL byte in a comment is left to the full reader, which
                // has its own way with it.
                if (p_[1] == '/') {
                    p_ += 2;
                    while (p_ != end_ && *p_ != '\n' && *p_ != '\r') {
                        if (*p_ == '\0') return false;
                        ++p_;
                    }
                } else if (p_[1] == '*') {
                    const std::string_view rest(p_ + 2, static_cast<std::size_t>(end_ - p_ - 2));
                    const std::size_t close = rest.find("*/");
                    if (close == std::string_view::npos || rest.substr(0, close).find('\0') != std::string_view::npos)
                        return false;
                    p_ += 2 + close + 2;
                } else {
                    return false;
                }
            } else {
                return true;
            }
        }
        return true;
    }

    bool value(json& out, int depth) {
        if (!blank() || p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't': return literal("true", out, json(true));
            case 'f': return literal("false", out, json(false));
            case 'n': return literal("null", out, json(nullptr));
            default: return number(out);
        }
    }

    bool literal(std::string_view word, json& out, json v) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        out = std::move(v);
        return true;
    }

    bool object(json& out, int depth) {
        if (depth > kDeep) return false;
        ++p_;  // '{'
        const std::size_t first = members_.size();
        std::set<std::string, std::less<>> many;  // the keys, once there are many
        if (!blank() || p_ == end_) return false;
        if (*p_ != '}') {
            while (true) {
                if (!blank() || p_ == end_ || *p_ != '"') return false;
                std::string key;
                if (!string(key)) return false;
                const std::size_t count = members_.size() - first;
                if (count < kManyKeys) {
                    for (std::size_t i = first; i < members_.size(); ++i)
                        if (members_[i].first == key) return false;
                } else {
                    if (many.empty())
                        for (std::size_t i = first; i < members_.size(); ++i) many.insert(members_[i].first);
                    if (!many.insert(key).second) return false;
                }
                if (!blank() || p_ == end_ || *p_ != ':') return false;
                ++p_;
                json v;
                if (!value(v, depth)) return false;
                members_.emplace_back(std::move(key), std::move(v));
                if (!blank() || p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ != '}') return false;
                break;
            }
        }
        ++p_;  // '}'
        json made(json::value_t::object);
        auto& members = made.get_ref<json::object_t&>();
        members.reserve(members_.size() - first);
        for (std::size_t i = first; i < members_.size(); ++i)
            members.emplace_back(std::move(members_[i].first), std::move(members_[i].second));
        members_.resize(first);
        out = std::move(made);
        return true;
    }

    bool array(json& out, int depth) {
        if (depth > kDeep) return false;
        ++p_;  // '['
        const std::size_t first = items_.size();
        if (!blank() || p_ == end_) return false;
        if (*p_ != ']') {
            while (true) {
                json v;
                if (!value(v, depth)) return false;
                items_.push_back(std::move(v));
                if (!blank() || p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ != ']') return false;
                break;
            }
        }
        ++p_;  // ']'
        json made(json::value_t::array);
        auto& items = made.get_ref<json::array_t&>();
        items.reserve(items_.size() - first);
        for (std::size_t i = first; i < items_.size(); ++i) items.push_back(std::move(items_[i]));
        items_.resize(first);
        out = std::move(made);
        return true;
    }

    // A string from its opening quote on: plain characters, whole UTF-8
    // sequences and the short escapes.
    bool string(std::string& out) {
        ++p_;  // '"'
        const char* run = p_;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c == '\\') {
                out.append(run, p_);
                if (end_ - p_ < 2) return false;
                switch (p_[1]) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    default: return false;  // \u and anything wrong
                }
                p_ += 2;
                run = p_;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++p_;
            } else {
                const std::size_t n = utf8(c);
                if (n == 0) return false;
                p_ += n;
            }
        }
        return false;
    }

    // The length of the well-formed UTF-8 sequence at p_ that starts with
    // `lead`, or 0.
    std::size_t utf8(unsigned char lead) const {
        auto at = [this](std::ptrdiff_t i) -> unsigned { return static_cast<unsigned char>(p_[i]); };
        const std::ptrdiff_t left = end_ - p_;
        auto cont = [&](std::ptrdiff_t i, unsigned lo, unsigned hi) { return i < left && at(i) >= lo && at(i) <= hi; };
        if (lead >= 0xC2 && lead <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
        if (lead == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
        if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
        if (lead == 0xED) return cont(1, 0x80, 0x9F) && cont(2, 0x80, 0xBF) ? 3 : 0;
        if (lead == 0xF0) return cont(1, 0x90, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        if (lead >= 0xF1 && lead <= 0xF3)
            return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        if (lead == 0xF4) return cont(1, 0x80, 0x8F) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        return 0;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? as the full reader
    // holds it: an integer without a sign unsigned, with one signed, anything
    // with a fraction or an exponent a double.
    bool number(json& out) {
        const char* start = p_;
        auto digit = [this] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        if (!digit()) return false;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (digit()) ++p_;
        }
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (!digit()) return false;
            while (digit()) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digit()) return false;
            while (digit()) ++p_;
        }
        if (whole && negative) {
            std::int64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = json(static_cast<json::number_integer_t>(v));
        } else if (whole) {
            std::uint64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = json(static_cast<json::number_unsigned_t>(v));
        } else {
            double v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(v)) return false;
            out = json(static_cast<json::number_float_t>(v));
        }
        return true;
    }

    const char* p_;
    const char* end_;
    std::vector<std::pair<std::string, json>> members_;  // the open objects' members, outermost first
    std::vector<json> items_;                             // the open arrays' items, outermost first
};

}  // namespace

std::optional<json> JsonText::parse(std::string_view text, std::string_view label, std::vector<std::string>& faults) {
    if (auto quick = parseQuickly(text)) return quick;
    return parseFully(text, label, faults);
}

std::optional<json> JsonText::parseQuickly(std::string_view text) {
    json value;
    QuickReader reader(text);
    if (!reader.read(value)) return std::nullopt;
    return value;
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
