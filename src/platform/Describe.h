#pragma once

#include <concepts>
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

#include <fmt/format.h>

#include "platform/AudioClip.h"
#include "platform/Button.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace vanride {

// What a scene file may put into a field.
enum class FieldKind {
    Int,        // int32 or an enum with an int underlying type
    Float,
    Double,
    Bool,
    String,
    Vec3,       // [x, y, z]
    Color,      // [r, g, b] or [r, g, b, a]
    Object,     // SceneObject*: a path from the scene root
    Component,  // C*: a path; the component is the one of type C there
    AudioClip,  // const AudioClip*: an asset name
    Material,   // const Material*: an asset name
    Global,     // G*: the name of a named global (see IsNamedGlobal below)
    Record,     // a plain struct with its own describe
};
inline constexpr std::size_t fieldKindCount = static_cast<std::size_t>(FieldKind::Record) + 1;

// A named global is one object that scene files refer to by name, e.g.
// "VehicleSettings". A type is one when it has
//   static constexpr std::string_view globalName = "...";
// and either one object for the whole app, `static G& global()`, or one
// object per scene that the engine owns (the scene's "RenderSettings"): a
// field then gets the set of the scene being loaded.
template <class G>
concept IsNamedGlobal = requires {
    { G::globalName } -> std::convertible_to<std::string_view>;
};
template <class G>
concept HasAppGlobal = IsNamedGlobal<G> && requires {
    { G::global() } -> std::same_as<G&>;
};

// One designer field of a class, type-erased so the engine can bind and
// check scene files without knowing the game's classes.
struct FieldSpec {
    std::string name;
    FieldKind kind = FieldKind::Int;
    bool array = false;  // std::vector of the kind
    const std::type_info* componentType = nullptr;  // Component kind
    std::string recordName;                         // Record kind
    std::string globalName;                         // Global kind
    const std::type_info* globalType = nullptr;     // Global kind

    // Address of the member inside its owner (a component or a record).
    std::function<void*(void* owner)> member;
    // Arrays: the member is a std::vector; resize it and reach element i.
    std::function<void(void* vector, std::size_t size)> resize;
    std::function<void*(void* vector, std::size_t index)> element;
    // Component kind: sets the slot (a C*) to the C on the object; false
    // when the object has none.
    std::function<bool(void* slot, SceneObject& object)> bindComponent;
    // Global kind: the app's one object, or empty for one the scene owns.
    std::function<void*()> global;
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

// An event a widget raises ("onClick" of a button): scene files list the
// handlers it calls under the event's name.
struct EventSpec {
    std::string name;
    ArgKind passes = ArgKind::None;  // the value the widget hands on, if any
    // Adds one listener to the widget; the listener gets the widget's value.
    std::function<void(Component& self, std::function<void(const HandlerArg&)> listener)> add;
};

// Reports what a class's content check finds wrong with a bound component.
// The engine names the file and the object path; a fault names the field
// as the scene file spells it ("prices", "prices[2]", "levels[1].reward"),
// or nothing for the component as a whole:
//   content/MainMenu.json: UI/Shop: Showroom.prices[2]: may not be negative, got -5
class ContentReport {
public:
    virtual void fault(std::string_view field, std::string_view message) = 0;

    // A list the code indexes up to `need` entries.
    void atLeast(std::string_view field, std::size_t have, std::size_t need);
    // Amounts (prices, rewards) that may not be negative.
    template <class V>
    void notNegative(std::string_view field, const std::vector<V>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] < 0) negativeAt(field, i, widen(values[i]));
    }
    template <class V>
        requires std::is_arithmetic_v<V>
    void notNegative(std::string_view field, V value) {
        if (value < 0) negative(field, widen(value));
    }
    // `object` is `ancestor` or lies under it.
    void under(std::string_view field, const SceneObject& object, const SceneObject* ancestor);
    // A button whose clicks the code wires itself: the scene may not bind it
    // too, or a press would run the handler twice.
    void notBoundInScene(std::string_view field, const Button* button);
    // A link the game opens: empty (none) or an http or https address, as
    // the device opens them. Any other is refused here, not at the press.
    void webAddress(std::string_view field, std::string_view url);

protected:
    ~ContentReport() = default;

private:
    template <class V>
    static auto widen(V v) {
        if constexpr (std::is_integral_v<V>) return static_cast<long long>(v);
        else return static_cast<double>(v);
    }
    void negative(std::string_view field, long long value);
    void negative(std::string_view field, double value);
    void negativeAt(std::string_view field, std::size_t index, long long value);
    void negativeAt(std::string_view field, std::size_t index, double value);
};

// A class's content check: run on each bound component after a scene file
// is loaded (by --check-content and by every scene load); a fault refuses
// the scene like any other content fault.
using ContentCheck = std::function<void(Component& self, ContentReport& report)>;

// Everything the engine knows of a class that scene files can attach.
struct ClassSpec {
    std::string name;
    std::function<Component&(SceneObject&)> create;
    std::function<Component*(SceneObject&)> find;
    std::vector<FieldSpec> fields;
    std::vector<HandlerSpec> handlers;
    std::vector<EventSpec> events;
    std::vector<ContentCheck> checks;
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
// The HandlerArg that carries a value a widget hands on.
template <class A>
HandlerArg toHandlerArg(const A& v) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>) return HandlerArg{v};
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return HandlerArg{static_cast<std::int32_t>(v)};
    else if constexpr (std::is_floating_point_v<D>) return HandlerArg{static_cast<float>(v)};
    else return HandlerArg{std::string(v)};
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
// designer fields, its handlers and (for a widget) its events once, in
// declaration order:
//
//   static void describe(Describe<GameManager>& d) {
//       VANRIDE_FIELD(d, PasuedPanel);
//       VANRIDE_HANDLER(d, Pause);
//   }
//   static void describe(Describe<Toggle>& d) {
//       d.event("onValueChanged", &Toggle::addValueChangedHandler);
//   }
//
// and the checks its content must pass (see ContentReport):
//
//       d.check([](const Showroom& s, ContentReport& r) {
//           r.atLeast("prices", s.prices.size(), s.vans.size());
//           r.notNegative("prices", s.prices);
//       });
template <class T>
class Describe {
public:
    using Class = T;

    // A class: fields, handlers, events and checks go into its spec.
    explicit Describe(ClassSpec& spec)
        : fields_(spec.fields), handlers_(&spec.handlers), events_(&spec.events), checks_(&spec.checks) {}
    // A record (handlers null), or a class described piecemeal.
    Describe(std::vector<FieldSpec>& fields, std::vector<HandlerSpec>* handlers,
             std::vector<EventSpec>* events = nullptr)
        : fields_(fields), handlers_(handlers), events_(events) {}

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

    // A widget's event, given by the member that adds a listener to it:
    // void addClickHandler(std::function<void()>), or one taking a
    // std::function<void(A)> whose A is int, float, bool or string.
    void event(std::string_view name, void (T::*add)(std::function<void()>)) {
        if (!events_) return;
        events_->push_back({std::string(name), ArgKind::None,
                            [add](Component& self, std::function<void(const HandlerArg&)> listener) {
                                (static_cast<T&>(self).*add)([listener] { listener(HandlerArg{}); });
                            }});
    }
    template <class A>
    void event(std::string_view name, void (T::*add)(std::function<void(A)>)) {
        if (!events_) return;
        events_->push_back({std::string(name), detail::argKind<A>(),
                            [add](Component& self, std::function<void(const HandlerArg&)> listener) {
                                (static_cast<T&>(self).*add)([listener](A v) { listener(detail::toHandlerArg(v)); });
                            }});
    }

    // A content check, called as check(const T& self, ContentReport& report)
    // once the whole scene file is bound and wired.
    template <class F>
        requires std::invocable<F&, const T&, ContentReport&>
    void check(F fn) {
        if (!checks_) return;
        checks_->push_back([fn = std::move(fn)](Component& self, ContentReport& report) mutable {
            fn(static_cast<const T&>(self), report);
        });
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
        } else if constexpr (std::is_same_v<E, double>) {
            spec.kind = FieldKind::Double;
        } else if constexpr (std::is_same_v<E, std::string>) {
            spec.kind = FieldKind::String;
        } else if constexpr (std::is_same_v<E, Vec3>) {
            spec.kind = FieldKind::Vec3;
        } else if constexpr (std::is_same_v<E, Color>) {
            spec.kind = FieldKind::Color;
        } else if constexpr (std::is_same_v<E, SceneObject*>) {
            spec.kind = FieldKind::Object;
        } else if constexpr (std::is_same_v<E, const AudioClip*>) {
            spec.kind = FieldKind::AudioClip;
        } else if constexpr (std::is_same_v<E, const Material*>) {
            spec.kind = FieldKind::Material;
        } else if constexpr (std::is_pointer_v<E> && IsNamedGlobal<std::remove_pointer_t<E>>) {
            using G = std::remove_pointer_t<E>;
            spec.kind = FieldKind::Global;
            spec.globalName = std::string(G::globalName);
            spec.globalType = &typeid(G);
            if constexpr (HasAppGlobal<G>) spec.global = []() -> void* { return &G::global(); };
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
    std::vector<EventSpec>* events_;
    std::vector<ContentCheck>* checks_ = nullptr;
};

// A member and its name, written once: VANRIDE_NAMED(GameManager, PasuedPanel)
// is `"PasuedPanel", &GameManager::PasuedPanel`. Scene files spell fields
// and handlers as the code does, so describe and the tests' tables derive
// the name from the member instead of repeating it.
#define VANRIDE_NAMED(Class, member) #member, &Class::member
// In a describe(Describe<T>& d): VANRIDE_FIELD(d, PasuedPanel) is
// d.field("PasuedPanel", &T::PasuedPanel), and the same for handlers.
#define VANRIDE_FIELD(d, member) \
    (d).field(VANRIDE_NAMED(std::remove_reference_t<decltype(d)>::Class, member))
#define VANRIDE_HANDLER(d, member) \
    (d).handler(VANRIDE_NAMED(std::remove_reference_t<decltype(d)>::Class, member))

// Where each game folder registers the classes that scene files may attach.
class Catalog {
public:
    virtual ~Catalog() = default;
    virtual void addClass(ClassSpec spec) = 0;
    // A class given by its name, create and find, whose fields, handlers,
    // events and checks `describe` adds to the spec. A catalog may put that
    // off until the class is first looked up, so that a run describes only
    // the classes its scenes attach; this one describes it at once.
    virtual void addClass(ClassSpec spec, void (*describe)(ClassSpec&)) {
        describe(spec);
        addClass(std::move(spec));
    }

    template <class T>
    void add(std::string_view name) {
        ClassSpec spec;
        spec.name = std::string(name);
        spec.create = [](SceneObject& o) -> Component& { return o.add<T>(); };
        spec.find = [](SceneObject& o) -> Component* { return o.get<T>(); };
        addClass(std::move(spec), [](ClassSpec& s) {
            Describe<T> d(s);
            T::describe(d);
        });
    }
};

}  // namespace vanride
