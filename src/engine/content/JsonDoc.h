#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vanride {

struct JsonMember;

// One value of a parsed scene file (see JsonDoc). The names of its
// questions are those of nlohmann's tree, which the rest of the engine
// reads, so that code reads the same whichever it holds.
class JsonNode {
public:
    enum class Kind : std::uint8_t { null, boolean, integer, unsigned_integer, decimal, string, array, object };

    // An object's members in file order.
    class Members {
    public:
        Members() = default;
        explicit Members(const JsonMember* at) : at_(at) {}
        std::string_view key() const;
        const JsonNode& value() const;
        const JsonNode& operator*() const { return value(); }
        const JsonNode* operator->() const { return &value(); }
        Members& operator++();
        bool operator==(const Members& other) const { return at_ == other.at_; }

    private:
        const JsonMember* at_ = nullptr;
    };

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::null; }
    bool is_boolean() const { return kind_ == Kind::boolean; }
    bool is_number() const {
        return kind_ == Kind::integer || kind_ == Kind::unsigned_integer || kind_ == Kind::decimal;
    }
    bool is_number_integer() const { return kind_ == Kind::integer || kind_ == Kind::unsigned_integer; }
    bool is_number_unsigned() const { return kind_ == Kind::unsigned_integer; }
    bool is_number_float() const { return kind_ == Kind::decimal; }
    bool is_string() const { return kind_ == Kind::string; }
    bool is_array() const { return kind_ == Kind::array; }
    bool is_object() const { return kind_ == Kind::object; }

    // Items of an array, members of an object; 0 for null and 1 for any
    // other value, as in nlohmann's tree.
    std::size_t size() const {
        return is_array() || is_object() ? size_ : is_null() ? 0 : 1;
    }
    bool empty() const { return size() == 0; }
    // An array's item.
    const JsonNode& operator[](std::size_t i) const { return items_[i]; }

    // An object's member by key (end() when there is none, or for anything
    // that is not an object).
    Members begin() const;
    Members end() const;
    Members find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != end(); }

    // A string's text, which lives as long as its document.
    std::string_view str() const { return {string_, size_}; }
    template <class T>
    T get() const;

    // The value as JSON text, written as nlohmann's tree writes it.
    std::string dump() const;

private:
    friend class JsonDocBuilder;

    Kind kind_ = Kind::null;
    std::uint32_t size_ = 0;  // a string's bytes, an array's items, an object's members
    union {
        bool boolean_;
        std::int64_t integer_ = 0;
        std::uint64_t unsigned_;
        double decimal_;
        const char* string_;
        const JsonNode* items_;
        const JsonMember* members_;
    };
};

struct JsonMember {
    std::string_view key;
    JsonNode value;
};

inline std::string_view JsonNode::Members::key() const { return at_->key; }
inline const JsonNode& JsonNode::Members::value() const { return at_->value; }
inline JsonNode::Members& JsonNode::Members::operator++() {
    ++at_;
    return *this;
}
inline JsonNode::Members JsonNode::begin() const { return Members(is_object() ? members_ : nullptr); }
inline JsonNode::Members JsonNode::end() const { return Members(is_object() ? members_ + size_ : nullptr); }

template <>
inline bool JsonNode::get<bool>() const {
    return boolean_;
}
template <>
inline std::string JsonNode::get<std::string>() const {
    return std::string(str());
}
template <>
inline double JsonNode::get<double>() const {
    switch (kind_) {
        case Kind::integer: return static_cast<double>(integer_);
        case Kind::unsigned_integer: return static_cast<double>(unsigned_);
        case Kind::decimal: return decimal_;
        default: return 0;
    }
}
template <>
inline std::int64_t JsonNode::get<std::int64_t>() const {
    switch (kind_) {
        case Kind::integer: return integer_;
        case Kind::unsigned_integer: return static_cast<std::int64_t>(unsigned_);
        case Kind::decimal: return static_cast<std::int64_t>(decimal_);
        default: return 0;
    }
}
template <>
inline std::uint64_t JsonNode::get<std::uint64_t>() const {
    switch (kind_) {
        case Kind::integer: return static_cast<std::uint64_t>(integer_);
        case Kind::unsigned_integer: return unsigned_;
        case Kind::decimal: return static_cast<std::uint64_t>(decimal_);
        default: return 0;
    }
}

// A parsed scene file, compact: every value 16 bytes, an object's members
// and an array's items side by side, all of it in a few large blocks that
// go at once with the document; keys and strings are views into the file's
// text where they have no escapes. A scene of 100k objects is a handful of
// allocations rather than several hundred thousand.
class JsonDoc {
public:
    JsonDoc(JsonDoc&&) noexcept = default;
    JsonDoc& operator=(JsonDoc&&) noexcept = default;
    ~JsonDoc();

    const JsonNode& root() const { return *root_; }

    // As JsonText::parse, with the same faults ("<label>: ..."); the text
    // must outlive the document.
    static std::optional<JsonDoc> parse(std::string_view text, std::string_view label,
                                        std::vector<std::string>& faults);
    // The same, the document keeping the text.
    static std::optional<JsonDoc> parseKept(std::string text, std::string_view label,
                                            std::vector<std::string>& faults);
    // The quick reader alone (see JsonText::parseQuickly): nullopt where it
    // gives up. The text must outlive the document.
    static std::optional<JsonDoc> readQuickly(std::string_view text);
    // A copy of a tree read by the full reader.
    static JsonDoc copyOf(const nlohmann::ordered_json& tree);

    // The blocks the document holds, for tests.
    std::size_t blocks() const { return blocks_.size(); }

private:
    friend class JsonDocBuilder;
    JsonDoc() = default;

    std::unique_ptr<std::string> text_;  // kept where the document owns its text
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    const JsonNode* root_ = nullptr;
};

// The document's values as nlohmann's tree, kinds kept (1, 1u and 1.0).
nlohmann::ordered_json toJson(const JsonNode& node);

}  // namespace vanride
