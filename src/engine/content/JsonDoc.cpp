#include "engine/content/JsonDoc.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

#include "engine/content/JsonText.h"

namespace vanride {

using json = nlohmann::ordered_json;

static_assert(sizeof(JsonNode) == 16, "a value is 16 bytes");
static_assert(std::is_trivially_copyable_v<JsonNode> && std::is_trivially_copyable_v<JsonMember>,
              "values are copied as bytes");

// Makes a document's values: room taken from blocks that grow as the
// document does, each list placed whole once its length is known.
class JsonDocBuilder {
public:
    explicit JsonDocBuilder(JsonDoc& doc, std::size_t textSize) : doc_(doc), next_(std::max<std::size_t>(4096, 2 * textSize)) {}

    void* take(std::size_t bytes) {
        bytes = (bytes + 7) & ~std::size_t{7};
        if (bytes > left_) {
            const std::size_t size = std::max(next_, bytes);
            doc_.blocks_.emplace_back(new std::byte[size]);
            at_ = doc_.blocks_.back().get();
            left_ = size;
            next_ = size * 2;
        }
        void* p = at_;
        at_ += bytes;
        left_ -= bytes;
        return p;
    }

    const char* copy(std::string_view s) {
        if (s.empty()) return "";
        auto* p = static_cast<char*>(take(s.size()));
        std::memcpy(p, s.data(), s.size());
        return p;
    }
    const JsonNode* items(const JsonNode* from, std::size_t n) {
        if (n == 0) return nullptr;
        auto* p = static_cast<JsonNode*>(take(n * sizeof(JsonNode)));
        std::memcpy(static_cast<void*>(p), from, n * sizeof(JsonNode));
        return p;
    }
    const JsonMember* members(const JsonMember* from, std::size_t n) {
        if (n == 0) return nullptr;
        auto* p = static_cast<JsonMember*>(take(n * sizeof(JsonMember)));
        std::memcpy(static_cast<void*>(p), from, n * sizeof(JsonMember));
        return p;
    }
    void setRoot(const JsonNode& root) {
        auto* p = static_cast<JsonNode*>(take(sizeof(JsonNode)));
        *p = root;
        doc_.root_ = p;
    }

    static JsonNode null() { return JsonNode(); }
    static JsonNode boolean(bool v) {
        JsonNode n;
        n.kind_ = JsonNode::Kind::boolean;
        n.boolean_ = v;
        return n;
    }
    static JsonNode integer(std::int64_t v) {
        JsonNode n;
        n.kind_ = JsonNode::Kind::integer;
        n.integer_ = v;
        return n;
    }
    static JsonNode unsignedInteger(std::uint64_t v) {
        JsonNode n;
        n.kind_ = JsonNode::Kind::unsigned_integer;
        n.unsigned_ = v;
        return n;
    }
    static JsonNode decimal(double v) {
        JsonNode n;
        n.kind_ = JsonNode::Kind::decimal;
        n.decimal_ = v;
        return n;
    }
    // The text must live as long as the document.
    static JsonNode string(std::string_view s) {
        JsonNode n;
        n.kind_ = JsonNode::Kind::string;
        n.size_ = static_cast<std::uint32_t>(s.size());
        n.string_ = s.data();
        return n;
    }
    static JsonNode array(const JsonNode* items, std::size_t count) {
        JsonNode n;
        n.kind_ = JsonNode::Kind::array;
        n.size_ = static_cast<std::uint32_t>(count);
        n.items_ = items;
        return n;
    }
    static JsonNode object(const JsonMember* members, std::size_t count) {
        JsonNode n;
        n.kind_ = JsonNode::Kind::object;
        n.size_ = static_cast<std::uint32_t>(count);
        n.members_ = members;
        return n;
    }

private:
    JsonDoc& doc_;
    std::byte* at_ = nullptr;
    std::size_t left_ = 0;
    std::size_t next_;
};

namespace {

// Every length in a document fits in 32 bits when its text does.
constexpr std::size_t kLargest = std::numeric_limits<std::uint32_t>::max();

// The common case, quickly: a file of plain JSON (comments allowed) read in
// one pass over the text, with nothing of a general parser's machinery in
// the way. It takes only what it knows to be right and reads it exactly as
// the full reader does; at anything else (a syntax error, a key given twice,
// a \u escape, a number it cannot hold as read, a byte-order mark, nesting
// past kDeep) it stops, and the whole file goes to the full reader, which
// finds and names every fault. An open object's members and an open array's
// items wait in lists shared by every depth, which keep their room, and are
// placed in the document at their full length when it closes.
class QuickReader {
public:
    QuickReader(std::string_view text, JsonDocBuilder& build)
        : p_(text.data()), end_(text.data() + text.size()), build_(build) {}

    bool read() {
        JsonNode root;
        if (!value(root, 0) || !blank() || p_ != end_) return false;
        build_.setRoot(root);
        return true;
    }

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

    bool value(JsonNode& out, int depth) {
        if (!blank() || p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string_view s;
                if (!string(s)) return false;
                out = JsonDocBuilder::string(s);
                return true;
            }
            case 't': return literal("true", out, JsonDocBuilder::boolean(true));
            case 'f': return literal("false", out, JsonDocBuilder::boolean(false));
            case 'n': return literal("null", out, JsonDocBuilder::null());
            default: return number(out);
        }
    }

    bool literal(std::string_view word, JsonNode& out, JsonNode v) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        out = v;
        return true;
    }

    bool object(JsonNode& out, int depth) {
        if (depth > kDeep) return false;
        ++p_;  // '{'
        const std::size_t first = members_.size();
        std::set<std::string_view> many;  // the keys, once there are many
        if (!blank() || p_ == end_) return false;
        if (*p_ != '}') {
            while (true) {
                if (!blank() || p_ == end_ || *p_ != '"') return false;
                std::string_view key;
                if (!string(key)) return false;
                key = keys_.intern(key, build_);
                const std::size_t count = members_.size() - first;
                if (count < kManyKeys) {
                    for (std::size_t i = first; i < members_.size(); ++i)
                        if (members_[i].key == key) return false;
                } else {
                    if (many.empty())
                        for (std::size_t i = first; i < members_.size(); ++i) many.insert(members_[i].key);
                    if (!many.insert(key).second) return false;
                }
                if (!blank() || p_ == end_ || *p_ != ':') return false;
                ++p_;
                JsonNode v;
                if (!value(v, depth)) return false;
                members_.push_back({key, v});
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
        const std::size_t n = members_.size() - first;
        out = JsonDocBuilder::object(build_.members(members_.data() + first, n), n);
        members_.resize(first);
        return true;
    }

    bool array(JsonNode& out, int depth) {
        if (depth > kDeep) return false;
        ++p_;  // '['
        const std::size_t first = items_.size();
        if (!blank() || p_ == end_) return false;
        if (*p_ != ']') {
            while (true) {
                JsonNode v;
                if (!value(v, depth)) return false;
                items_.push_back(v);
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
        const std::size_t n = items_.size() - first;
        out = JsonDocBuilder::array(build_.items(items_.data() + first, n), n);
        items_.resize(first);
        return true;
    }

    // A string from its opening quote on: plain characters, whole UTF-8
    // sequences and the short escapes. Without escapes it is a view into
    // the text; with them it is written out into the document.
    bool string(std::string_view& out) {
        ++p_;  // '"'
        const char* run = p_;
        bool escaped = false;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                if (!escaped) {
                    out = std::string_view(run, static_cast<std::size_t>(p_ - run));
                } else {
                    scratch_.append(run, p_);
                    out = std::string_view(build_.copy(scratch_), scratch_.size());
                }
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (!escaped) scratch_.clear();
                escaped = true;
                scratch_.append(run, p_);
                if (end_ - p_ < 2) return false;
                switch (p_[1]) {
                    case '"': scratch_ += '"'; break;
                    case '\\': scratch_ += '\\'; break;
                    case '/': scratch_ += '/'; break;
                    case 'b': scratch_ += '\b'; break;
                    case 'f': scratch_ += '\f'; break;
                    case 'n': scratch_ += '\n'; break;
                    case 'r': scratch_ += '\r'; break;
                    case 't': scratch_ += '\t'; break;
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
    bool number(JsonNode& out) {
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
            out = JsonDocBuilder::integer(v);
        } else if (whole) {
            std::uint64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = JsonDocBuilder::unsignedInteger(v);
        } else {
            double v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(v)) return false;
            out = JsonDocBuilder::decimal(v);
        }
        return true;
    }

    // The keys of a document, each written once into it: a scene file
    // names the same few dozen keys over and over, and a key looked up
    // then sits beside the others in the cache rather than far off in the
    // text. Open addressing on a hash of the key's bytes.
    class Keys {
    public:
        std::string_view intern(std::string_view key, JsonDocBuilder& build) {
            if (4 * (count_ + 1) > 3 * slots_.size()) grow();
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
                std::string_view& slot = slots_[i];
                if (slot.data() == nullptr) {
                    slot = std::string_view(build.copy(key), key.size());
                    ++count_;
                    return slot;
                }
                if (slot == key) return slot;
            }
        }

    private:
        static std::size_t hash(std::string_view key) {
            std::uint64_t h = 1469598103934665603ull;
            for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
        void grow() {
            std::vector<std::string_view> old(std::max<std::size_t>(64, 2 * slots_.size()));
            old.swap(slots_);
            const std::size_t mask = slots_.size() - 1;
            for (const std::string_view key : old) {
                if (key.data() == nullptr) continue;
                std::size_t i = hash(key) & mask;
                while (slots_[i].data() != nullptr) i = (i + 1) & mask;
                slots_[i] = key;
            }
        }

        std::vector<std::string_view> slots_;  // empty where data() is null
        std::size_t count_ = 0;
    };

    const char* p_;
    const char* end_;
    JsonDocBuilder& build_;
    Keys keys_;
    std::vector<JsonMember> members_;  // the open objects' members, outermost first
    std::vector<JsonNode> items_;      // the open arrays' items, outermost first
    std::string scratch_;              // a string with escapes, as it is written out
};

// A value of the full reader's tree, its strings copied into the document.
JsonNode scalar(const json& v, JsonDocBuilder& build) {
    switch (v.type()) {
        case json::value_t::boolean: return JsonDocBuilder::boolean(v.get<bool>());
        case json::value_t::number_integer: return JsonDocBuilder::integer(v.get<json::number_integer_t>());
        case json::value_t::number_unsigned: return JsonDocBuilder::unsignedInteger(v.get<json::number_unsigned_t>());
        case json::value_t::number_float: return JsonDocBuilder::decimal(v.get<json::number_float_t>());
        case json::value_t::string: {
            const auto& s = v.get_ref<const json::string_t&>();
            return JsonDocBuilder::string(std::string_view(build.copy(s), s.size()));
        }
        default: return JsonDocBuilder::null();  // no other kind comes from a JSON text
    }
}

// The full reader's whole tree, without recursion: it takes files nested
// as deep as they come. Lists wait as in the quick reader.
JsonNode copied(const json& tree, JsonDocBuilder& build) {
    struct Open {
        const json* v;
        std::size_t next;   // its next item or member
        std::size_t first;  // where its items or members wait
    };
    std::vector<Open> open;
    std::vector<JsonNode> items;
    std::vector<JsonMember> members;
    auto container = [](const json& v) { return v.is_array() || v.is_object(); };
    if (!container(tree)) return scalar(tree, build);
    open.push_back({&tree, 0, 0});
    while (true) {
        Open& top = open.back();
        const json& v = *top.v;
        if (top.next < v.size()) {
            const json* child = nullptr;
            if (v.is_array()) {
                child = &v[top.next];
                items.push_back(JsonDocBuilder::null());
            } else {
                const auto& entry = *(v.get_ref<const json::object_t&>().begin() + static_cast<std::ptrdiff_t>(top.next));
                members.push_back({std::string_view(build.copy(entry.first), entry.first.size()), JsonNode()});
                child = &entry.second;
            }
            ++top.next;
            if (container(*child)) {
                open.push_back({child, 0, child->is_array() ? items.size() : members.size()});
            } else {
                (v.is_array() ? items.back() : members.back().value) = scalar(*child, build);
            }
            continue;
        }
        // It closes: placed whole, then set where it waits.
        JsonNode made;
        const std::size_t n = v.size();
        if (v.is_array()) {
            made = JsonDocBuilder::array(build.items(items.data() + top.first, n), n);
            items.resize(top.first);
        } else {
            made = JsonDocBuilder::object(build.members(members.data() + top.first, n), n);
            members.resize(top.first);
        }
        open.pop_back();
        if (open.empty()) return made;
        (open.back().v->is_array() ? items.back() : members.back().value) = made;
    }
}

}  // namespace

JsonDoc::~JsonDoc() = default;

JsonNode::Members JsonNode::find(std::string_view key) const {
    if (!is_object()) return end();
    for (std::uint32_t i = 0; i < size_; ++i)
        if (members_[i].key == key) return Members(members_ + i);
    return end();
}

std::string JsonNode::dump() const { return toJson(*this).dump(); }

std::optional<JsonDoc> JsonDoc::readQuickly(std::string_view text) {
    if (text.size() > kLargest) return std::nullopt;
    JsonDoc doc;
    JsonDocBuilder build(doc, text.size());
    QuickReader reader(text, build);
    if (!reader.read()) return std::nullopt;
    return doc;
}

JsonDoc JsonDoc::copyOf(const json& tree) {
    JsonDoc doc;
    JsonDocBuilder build(doc, 0);
    build.setRoot(copied(tree, build));
    return doc;
}

std::optional<JsonDoc> JsonDoc::parse(std::string_view text, std::string_view label, std::vector<std::string>& faults) {
    if (text.size() > kLargest) {
        faults.push_back(fmt::format("{}: the file is too large to read ({} bytes)", label, text.size()));
        return std::nullopt;
    }
    if (auto quick = readQuickly(text)) return quick;
    auto tree = JsonText::parseFully(text, label, faults);
    if (!tree) return std::nullopt;
    return copyOf(*tree);
}

std::optional<JsonDoc> JsonDoc::parseKept(std::string text, std::string_view label, std::vector<std::string>& faults) {
    auto kept = std::make_unique<std::string>(std::move(text));
    auto doc = parse(*kept, label, faults);
    if (doc) doc->text_ = std::move(kept);
    return doc;
}

json toJson(const JsonNode& node) {
    switch (node.kind()) {
        case JsonNode::Kind::null: return json(nullptr);
        case JsonNode::Kind::boolean: return json(node.get<bool>());
        case JsonNode::Kind::integer: return json(static_cast<json::number_integer_t>(node.get<std::int64_t>()));
        case JsonNode::Kind::unsigned_integer:
            return json(static_cast<json::number_unsigned_t>(node.get<std::uint64_t>()));
        case JsonNode::Kind::decimal: return json(static_cast<json::number_float_t>(node.get<double>()));
        case JsonNode::Kind::string: return json(std::string(node.str()));
        case JsonNode::Kind::array: {
            json out(json::value_t::array);
            auto& items = out.get_ref<json::array_t&>();
            items.reserve(node.size());
            for (std::size_t i = 0; i < node.size(); ++i) items.push_back(toJson(node[i]));
            return out;
        }
        case JsonNode::Kind::object: {
            json out(json::value_t::object);
            auto& members = out.get_ref<json::object_t&>();
            members.reserve(node.size());
            for (auto it = node.begin(); it != node.end(); ++it)
                members.emplace_back(std::string(it.key()), toJson(it.value()));
            return out;
        }
    }
    return json(nullptr);
}

}  // namespace vanride
