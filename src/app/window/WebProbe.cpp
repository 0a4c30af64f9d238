/*
 * Describes the window's last drawn frame as JSON for the page around the game. The constructor
 * makes the probe the current one and hooks the engine's draw; the first question only switches
 * that hook on, and from then on each draw replaces the stored text that later questions are
 * given.
 */
#include "app/WebProbe.h"

#if VANRIDE_WINDOW
#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/scene/Scene.h"
#include "platform/Button.h"
#include "render/Window.h"
#include "render/WindowFrontEnd.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace vanride {

namespace {

WebProbe* current = nullptr;

void quoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += fmt::format("\\u{:04x}", u);
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

WebProbe::WebProbe(WindowFrontEnd& front, Engine& engine) : front_(front), engine_(engine) {
    current = this;
    // After the window drew, before the frame's removals and loads.
    engine_.setDraw([this](Scene&) {
        if (asked_) taken_ = describe();
    });
}

WebProbe::~WebProbe() {
    // The hook holds this object's address, so it has to be gone before the object is.
    engine_.setDraw({});
    // A probe made later may have taken the place already, and then it keeps it.
    if (current == this) current = nullptr;
}

const std::string& WebProbe::ask() {
    asked_ = true;
    return taken_;
}

std::string WebProbe::describe() const {
    const Window& window = front_.window();
    const Canvas canvas = window.canvas();
    std::string out = fmt::format("{{\"frames\":{},\"width\":{},\"height\":{},\"scene\":", window.framesDrawn(),
                                  canvas.windowWidth, canvas.windowHeight);
    const Scene* scene = engine_.scene();
    quoted(out, scene ? std::string_view(scene->name()) : std::string_view());
    out += fmt::format(",\"driving\":{},\"speed\":", front_.driving() ? "true" : "false");
    quoted(out, window.speedShown());
    // The driving pads, where the player's fingers go.
    const DrivingControls::Pads& pads = front_.controls().pads();
    for (const auto& [name, r] : {std::pair{"go", pads.accelerate}, std::pair{"stop", pads.brake},
                                  std::pair{"left", pads.left}, std::pair{"right", pads.right}})
        out += fmt::format(",\"{}\":[{:.1f},{:.1f},{:.1f},{:.1f}]", name, r.x, r.y, r.w, r.h);
    out += ",\"widgets\":[";
    bool first = true;
    for (const WidgetBox& b : window.widgets()) {
        if (!b.object) continue;
        if (!first) out += ',';
        first = false;
        out += '[';
        quoted(out, b.object->path());
        // A button's own flag and state decide alone; without a button, a text input or a slider
        // makes the widget usable.
        const bool usable = b.button ? b.button->interactable && b.button->enabled() : b.input != nullptr || b.slider != nullptr;
        out += fmt::format(",{:.1f},{:.1f},{:.1f},{:.1f},{}]", b.rect.x, b.rect.y, b.rect.w, b.rect.h,
                           usable ? "true" : "false");
    }
    out += "]}";
    return out;
}

}  // namespace vanride

#ifdef __EMSCRIPTEN__
// The page asks between frames; the answer lives until the next draw.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vanride_probe() {
    return vanride::current ? vanride::current->ask().c_str() : "null";
}
#endif

#endif
