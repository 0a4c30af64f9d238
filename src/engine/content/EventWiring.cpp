/*
 * Turns the event lists in a component's JSON into callables on its widget. events() walks the
 * events the component's class declares and hands each array entry to binding(), which checks the
 * entry, finds its target and returns a closure, or an empty function when the entry cannot be
 * used. A bad entry is dropped while its neighbours are still wired. Names are looked up here,
 * once, so the closures hold raw pointers and may be called only while the target object or
 * component lives.
 */
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/content/JsonText.h"
#include "engine/content/LoadRun.h"

namespace vanride {

using json = JsonNode;

// The wire pass: widget events to the handlers of the scene's components.

// The events a class declares in its describe ("onClick" of a button),
// each a list of bindings added to the widget in file order.
void LoadRun::events(const Pending& p) {
    for (const EventSpec& event : p.spec->events) {
        auto it = p.node->find(event.name);
        if (it == p.node->end()) continue;
        // The path used in messages: class "Button" and event "onClick" give "Button.onClick", and
        // its second entry "Button.onClick[1]".
        std::string ctx = fmt::format("{}.{}", p.spec->name, event.name);
        if (!it->is_array()) {
            fault(p.where, fmt::format("{}: expected an array, got {}", ctx, JsonText::kindOf(*it)));
            continue;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            auto call = binding((*it)[i], p.where, fmt::format("{}[{}]", ctx, i), event.passes);
            // Calling an empty std::function throws, so a rejected entry must not reach the
            // widget.
            if (call) event.add(*p.component, std::move(call));
        }
    }
}

// One binding; empty after a fault. The returned call gets the widget's
// value (or nothing, for a button).
std::function<void(const HandlerArg&)> LoadRun::binding(const json& node, const std::string& where, const std::string& ctx,
                                               ArgKind passes) {
    if (!node.is_object()) {
        fault(where, fmt::format("{}: expected a JSON object, got {}", ctx, JsonText::kindOf(node)));
        return {};
    }
    checkKeys(node, {"target", "component", "handler", "arg"}, where, ctx + ": ");
    auto targetIt = node.find("target");
    auto handlerIt = node.find("handler");
    auto componentIt = node.find("component");
    auto argIt = node.find("arg");
    // The shape checks all run before the return, so an entry with no target and a numeric handler
    // gets both faults in one load.
    bool ok = true;
    if (targetIt == node.end()) {
        fault(where, ctx + ": missing \"target\"");
        ok = false;
    } else if (!targetIt->is_string()) {
        fault(where, fmt::format("{}: target: expected an object path, got {}", ctx, JsonText::kindOf(*targetIt)));
        ok = false;
    }
    if (handlerIt == node.end()) {
        fault(where, ctx + ": missing \"handler\"");
        ok = false;
    } else if (!handlerIt->is_string()) {
        fault(where, fmt::format("{}: handler: expected a string, got {}", ctx, JsonText::kindOf(*handlerIt)));
        ok = false;
    }
    if (componentIt != node.end() && !componentIt->is_string()) {
        fault(where, fmt::format("{}: component: expected a string, got {}", ctx, JsonText::kindOf(*componentIt)));
        ok = false;
    }
    if (!ok) return {};

    std::string path = targetIt->get<std::string>();
    std::string handler = handlerIt->get<std::string>();
    std::string error;
    SceneObject* target = resolve(path, error);
    if (!target) {
        // An empty error with no target means there is nothing to report here; the binding is
        // still dropped.
        if (!error.empty()) fault(where, ctx + ": " + error);
        return {};
    }

    // Each path in this block returns, so the code after it may dereference componentIt.
    if (componentIt == node.end()) {
        // Panels are wired by showing and hiding objects; that needs no
        // class of its own.
        if (handler != "SetActive") {
            fault(where, fmt::format("{}: handler \"{}\" needs a \"component\"", ctx, handler));
            return {};
        }
        if (argIt == node.end() || !argIt->is_boolean()) {
            fault(where, fmt::format("{}: SetActive needs a boolean \"arg\"{}", ctx,
                                     argIt == node.end() ? std::string()
                                                         : fmt::format(", got {}", JsonText::kindOf(*argIt))));
            return {};
        }
        bool on = argIt->get<bool>();
        // The widget's own value is ignored: with "arg": false, a toggle wired here hides the
        // target whichever way it is switched.
        return [target, on](const HandlerArg&) { target->setActive(on); };
    }

    std::string type = componentIt->get<std::string>();
    const ClassSpec* spec = registry_.find(type);
    if (!spec) {
        fault(where, fmt::format("{}: unknown component \"{}\"", ctx, type));
        return {};
    }
    Component* component = spec->find(*target);
    if (!component) {
        fault(where, fmt::format("{}: \"{}\" has no {}", ctx, path, type));
        return {};
    }
    const HandlerSpec* h = nullptr;
    for (const auto& candidate : spec->handlers)
        if (candidate.name == handler) {
            h = &candidate;
            break;
        }
    if (!h) {
        fault(where, fmt::format("{}: {} has no handler \"{}\"", ctx, type, handler));
        return {};
    }
    // A copy, so the closures do not depend on h, which points into the class's handler list.
    auto invoke = h->invoke;
    // A fixed "arg" takes precedence over the widget's value: it is converted once, here, and each
    // later call passes that same value.
    if (argIt != node.end()) {
        if (h->arg == ArgKind::None) {
            fault(where, fmt::format("{}: {}.{} takes no \"arg\"", ctx, type, handler));
            return {};
        }
        HandlerArg arg;
        if (!jsonvalue::toArg(h->arg, *argIt, arg)) {
            // A number is shown by its value, since its kind alone would not say why it did not
            // fit.
            fault(where, fmt::format("{}: {}.{} takes {}, got {}", ctx, type, handler, jsonvalue::argName(h->arg),
                                     argIt->is_number() ? argIt->dump() : std::string(JsonText::kindOf(*argIt))));
            return {};
        }
        return [invoke, component, arg](const HandlerArg&) { invoke(*component, arg); };
    }
    // A handler without an argument suits an event of any kind, and the value is dropped.
    // Otherwise the kinds must be equal for the live value to go through; a handler that wants a
    // value, wired to a button that passes none, ends in the fault below.
    if (h->arg == ArgKind::None) return [invoke, component](const HandlerArg&) { invoke(*component, HandlerArg{}); };
    if (h->arg == passes) return [invoke, component](const HandlerArg& v) { invoke(*component, v); };
    fault(where, fmt::format("{}: {}.{} needs {} \"arg\"", ctx, type, handler, jsonvalue::argName(h->arg)));
    return {};
}

}  // namespace vanride
