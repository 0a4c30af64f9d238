#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"
#include "platform/VehicleSettings.h"

namespace vanride {

// What a scene file may put into a field.
enum class FieldKind {
    Int,              // int32 or an enum with an int underlying type
    Float,
    Bool,
    String,
    Vec3,             // [x, y, z]
    Object,           // SceneObject*: a path from the scene root
    Component,        // C*: a path; the component is the one of type C there
    AudioClip,        // const AudioClip*: an asset name
    Material,         // const Material*: an asset name
    VehicleSettings,  // VehicleSettings*: the name "VehicleSettings"
    Record,           // a plain struct with its own describe
};

// One designer field of a class, type-erased so the engine can bind and
// check scene files without knowing the game's classes.
struct FieldSpec {
    std::string name;
    FieldKind kind = FieldKind::Int;
    bool array = false;  // std::vector of the kind
    const std::type_info* componentType = nullptr;  // Component kind
    std::string recordName;                         // Record kind

    // Address of the member inside its owner (a component or a record).
    std::function<void*(void* owner)> member;
    // Arrays: the member is a std::vector; resize it and reach element i.
    std::function<void(void* vector, std::size_t size)> resize;
    std::function<void*(void* vector, std::size_t index)> element;
    // Component kind: sets the slot (a C*) to the C on the object; false
    // when the object has none.
    std::function<bool(void* slot, SceneObject& object)> bindComponent;
    // Record kind: the record's own fields, relative to the record.
    std::vector<FieldSpec> recordFields;
};

using HandlerArg = std::variant<std::monostate, std::int32_t, float, bool, std::string>;
enum class ArgKind { None, Int, Float, Bool, String };

// A handler that a button (or a slider, an input field) can call.
struct HandlerSpec {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component& self, const HandlerArg& arg)> invoke;
};

// Everything the engine knows of a class that scene files can attach.
struct ClassSpec {
    std::string name;
    std::function<Component&(SceneObject&)> create;
    std::function<Component*(SceneObject&)> find;
    std::vector<FieldSpec> fields;
    std::vector<HandlerSpec> handlers;
};

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};


template <class A>
constexpr ArgKind argKind() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<D>) return ArgKind::Float;
    else {
        static_assert(std::is_same_v<D, std::string>, "handler arguments are int, float, bool or string");
        return ArgKind::String;
    }
}
template <class A>
A argValue(const HandlerArg& a) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>) {
        auto* v = std::get_if<bool>(&a);
        return v && *v;
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        auto* v = std::get_if<std::int32_t>(&a);
        return static_cast<D>(v ? *v : 0);
    } else if constexpr (std::is_floating_point_v<D>) {
        auto* v = std::get_if<float>(&a);
        return v ? static_cast<D>(*v) : D{};
    } else {
        auto* v = std::get_if<std::string>(&a);
        return v ? *v : std::string{};
    }
}
}  // namespace detail

// Handed to a class's static describe(Describe<T>&), which lists its
// designer fields and its handlers once, in declaration order:
//
//   static void describe(Describe<GameManager>& d) {
//       d.field("PasuedPanel", &GameManager::PasuedPanel);
//       d.handler("Pause", &GameManager::Pause);
//   }
template <class T>
class Describe {
public:
    Describe(std::vector<FieldSpec>& fields, std::vector<HandlerSpec>* handlers)
        : fields_(fields), handlers_(handlers) {}

    template <class M>
    void field(std::string_view name, M T::*member) {
        FieldSpec spec;
        spec.name = std::string(name);
        spec.member = [member](void* owner) -> void* { return &(static_cast<T*>(owner)->*member); };
        if constexpr (detail::IsVector<M>::value) {
            using E = typename detail::IsVector<M>::Element;
            spec.array = true;
            spec.resize = [](void* v, std::size_t n) { static_cast<M*>(v)->resize(n); };
            spec.element = [](void* v, std::size_t i) -> void* { return &(*static_cast<M*>(v))[i]; };
            describeType<E>(spec);
        } else {
            describeType<M>(spec);
        }
        fields_.push_back(std::move(spec));
    }

    void handler(std::string_view name, void (T::*fn)()) {
        if (!handlers_) return;
        handlers_->push_back({std::string(name), ArgKind::None,
                              [fn](Component& self, const HandlerArg&) { (static_cast<T&>(self).*fn)(); }});
    }
    template <class A>
    void handler(std::string_view name, void (T::*fn)(A)) {
        if (!handlers_) return;
        handlers_->push_back({std::string(name), detail::argKind<A>(), [fn](Component& self, const HandlerArg& a) {
                                  (static_cast<T&>(self).*fn)(detail::argValue<A>(a));
                              }});
    }

private:
    template <class E>
    static void describeType(FieldSpec& spec) {
        if constexpr (std::is_same_v<E, bool>) {
            spec.kind = FieldKind::Bool;
        } else if constexpr (std::is_enum_v<E>) {
            static_assert(sizeof(E) == sizeof(std::int32_t), "enum fields have an int underlying type");
            spec.kind = FieldKind::Int;
        } else if constexpr (std::is_same_v<E, std::int32_t>) {
            spec.kind = FieldKind::Int;
        } else if constexpr (std::is_same_v<E, float>) {
            spec.kind = FieldKind::Float;
        } else if constexpr (std::is_same_v<E, std::string>) {
            spec.kind = FieldKind::String;
        } else if constexpr (std::is_same_v<E, Vec3>) {
            spec.kind = FieldKind::Vec3;
        } else if constexpr (std::is_same_v<E, SceneObject*>) {
            spec.kind = FieldKind::Object;
        } else if constexpr (std::is_same_v<E, const AudioClip*>) {
            spec.kind = FieldKind::AudioClip;
        } else if constexpr (std::is_same_v<E, const Material*>) {
            spec.kind = FieldKind::Material;
        } else if constexpr (std::is_same_v<E, VehicleSettings*>) {
            spec.kind = FieldKind::VehicleSettings;
        } else if constexpr (std::is_pointer_v<E> &&
                             std::is_base_of_v<Component, std::remove_pointer_t<E>>) {
            using C = std::remove_pointer_t<E>;
            spec.kind = FieldKind::Component;
            spec.componentType = &typeid(C);
            spec.bindComponent = [](void* slot, SceneObject& object) {
                C* c = object.get<C>();
                *static_cast<C**>(slot) = c;
                return c != nullptr;
            };
        } else {
            static_assert(std::is_class_v<E>, "unsupported field type");
            spec.kind = FieldKind::Record;
            spec.recordName = E::recordName;
            Describe<E> nested(spec.recordFields, nullptr);
            E::describe(nested);
        }
    }

    std::vector<FieldSpec>& fields_;
    std::vector<HandlerSpec>* handlers_;
};

// Where each game folder registers the classes that scene files may attach.
class Catalog {
public:
    virtual ~Catalog() = default;
    virtual void addClass(ClassSpec spec) = 0;

    template <class T>
    void add(std::string_view name) {
        ClassSpec spec;
        spec.name = std::string(name);
        spec.create = [](SceneObject& o) -> Component& { return o.add<T>(); };
        spec.find = [](SceneObject& o) -> Component* { return o.get<T>(); };
        Describe<T> d(spec.fields, &spec.handlers);
        T::describe(d);
        addClass(std::move(spec));
    }
};

}  // namespace vanride
