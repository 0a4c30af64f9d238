#include "render/SdlDisplay.h"

#include <SDL2/SDL.h>

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "render/DrivingControls.h"
#include "render/Gl.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#endif

namespace vanride {

namespace {

int keyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back button
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Enter;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        default:
            if (k >= SDLK_a && k <= SDLK_z) return KeyCode::Letter + 'A' + (k - SDLK_a);
            return KeyCode::Other;
    }
}

int padButtonOf(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return InputEvent::PadA;
        case SDL_CONTROLLER_BUTTON_B: return InputEvent::PadB;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return InputEvent::PadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return InputEvent::PadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return InputEvent::PadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return InputEvent::PadRight;
        case SDL_CONTROLLER_BUTTON_START: return InputEvent::PadStart;
        default: return -1;
    }
}

int padAxisOf(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return InputEvent::StickX;
        case SDL_CONTROLLER_AXIS_LEFTY: return InputEvent::StickY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return InputEvent::TriggerLeft;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return InputEvent::TriggerRight;
        default: return -1;
    }
}

#ifdef __EMSCRIPTEN__
// WebGL names itself only by the browser; the debugging extension, where the
// browser gives it, names what is under it (a GPU, or a software rasteriser).
EM_JS(char*, vanride_webgl_renderer, (), {
    var gl = GLctx;
    var name = gl ? gl.getParameter(gl.RENDERER) : "";
    var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    if (info) name = gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || name;
    return allocateUTF8(String(name || ""));
});

// The browser tells the device's orientation as it changes; sideways, as
// the player sees the screen, it is the tilt steering's input.
EM_BOOL onOrientation(int, const EmscriptenDeviceOrientationEvent* e, void* user) {
    EmscriptenOrientationChangeEvent screen{};
    const int angle = emscripten_get_orientation_status(&screen) == EMSCRIPTEN_RESULT_SUCCESS ? screen.orientationAngle : 0;
    InputEvent ev;
    ev.kind = InputEvent::Tilt;
    ev.value = DrivingControls::deviceTilt(e->beta, e->gamma, angle);
    auto& pending = *static_cast<std::vector<InputEvent>*>(user);
    // Only the newest counts; the browser sends many a second.
    if (!pending.empty() && pending.back().kind == InputEvent::Tilt) pending.back() = ev;
    else pending.push_back(ev);
    return EM_FALSE;
}

// A phone's keyboard opens only for a text field of the page: the page keeps
// a hidden one, focused while the game takes text, and hands over what is
// typed into it (see vanride_page_typed).
EM_JS(void, vanride_page_text_input, (int on), {
    if (typeof window !== "undefined" && window.vanrideTextInput) window.vanrideTextInput(!!on);
});

void pushKey(SDL_Keycode key, Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// What the page's text field took from a phone's keyboard, one code point a
// call (0x08: a backspace). It goes the way the desktop's typing goes, as
// the window system's text and key events, so the name field's rules hold.
extern "C" EMSCRIPTEN_KEEPALIVE void vanride_page_typed(int codePoint) {
    if (codePoint == 0x08) {
        pushKey(SDLK_BACKSPACE, SDL_KEYDOWN);
        pushKey(SDLK_BACKSPACE, SDL_KEYUP);
        return;
    }
    if (codePoint < 0x20 || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return;
    const auto cp = static_cast<char32_t>(codePoint);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    char* t = e.text.text;
    if (cp < 0x80) {
        t[0] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        t[0] = static_cast<char>(0xc0 | (cp >> 6));
        t[1] = static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        t[0] = static_cast<char>(0xe0 | (cp >> 12));
        t[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        t[2] = static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        t[0] = static_cast<char>(0xf0 | (cp >> 18));
        t[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        t[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        t[3] = static_cast<char>(0x80 | (cp & 0x3f));
    }
    SDL_PushEvent(&e);
}
#endif

std::unique_ptr<SdlDisplay> SdlDisplay::open(const Options& options, std::string& error) {
    // The game's own signal handlers stay. On X11 the ES 3 context comes
    // through GLX where its driver gives one (a software rasteriser then
    // hands each frame to the X server in shared memory, not through the
    // socket), else through EGL: SDL takes EGL by itself when GLX has no
    // ES 3, and a second try below asks for it when the display has no GLX
    // at all. SDL_VIDEO_X11_FORCE_EGL=1 in the environment takes EGL always.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    // Touches are handled as touches (several at once), not as a mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "vanride");
#ifdef __EMSCRIPTEN__
    // The game's loop hands the page its turn before each frame itself
    // (at the page's animation frames), not at every buffer swap.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
#endif
    if (options.software) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const char* noDisplay = "there is no display to open the window on: run with --headless, or under xvfb-run -a";
#if defined(__linux__) && !defined(__ANDROID__)
    // Without an X or Wayland display SDL would fall back to drawing off
    // screen, where nobody sees the game.
    auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        error = noDisplay;
        return nullptr;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = noDisplay;
        return nullptr;
    }
    if (const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        (driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = noDisplay;
        return nullptr;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // no pads is fine
    std::unique_ptr<SdlDisplay> d(new SdlDisplay);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // The window's own frame is not multisampled and has no depth buffer:
    // the renderer draws the 3D scene (smoothed as the context allows) in a
    // frame of its own with its depth, and only the 2D layer, which needs
    // none, straight into the window's. A depth buffer the size of the
    // window would only take memory (10 MiB at 2400x1080).
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            // X11 without GLX: SDL chooses between the two as its video starts.
            if (std::string_view(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") != "x11") break;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) break;
        }
        const int samples = 0;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        d->window_ = SDL_CreateWindow("vanride", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(64, options.width), std::max(64, options.height), flags);
        if (!d->window_) continue;
        d->context_ = SDL_GL_CreateContext(d->window_);
        if (d->context_) break;
        SDL_DestroyWindow(d->window_);
        d->window_ = nullptr;
    }
    if (!d->window_) {
        error = std::string("cannot open a window with an OpenGL ES 3 context (") + SDL_GetError() +
                "): run with --headless, or under xvfb-run -a";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        return nullptr;
    }
    SDL_GL_MakeCurrent(d->window_, d->context_);
#ifdef __EMSCRIPTEN__
    // A page's frames come at the display's pace whatever is asked.
    emscripten_set_deviceorientation_callback(&d->pending_, EM_FALSE, onOrientation);
#else
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
#endif
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    d->samples_ = samples;
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    // Which of the two it came through: a GLX context is current only when
    // SDL took GLX (the GL library stays unloaded when it went to EGL).
    if (std::string_view(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "x11") {
        d->contextApi_ = "EGL";
        if (void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
            using Current = void* (*)();
            if (auto current = reinterpret_cast<Current>(dlsym(gl, "glXGetCurrentContext")); current && current())
                d->contextApi_ = "GLX";
            dlclose(gl);
        }
    }
#endif
    SDL_StopTextInput();
    return d;
}

SdlDisplay::~SdlDisplay() {
#ifdef __EMSCRIPTEN__
    emscripten_set_deviceorientation_callback(nullptr, EM_FALSE, nullptr);
#endif
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool SdlDisplay::poll(std::vector<InputEvent>& out) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Mouse places come in window points; the frame is drawn in pixels.
    const float sx = static_cast<float>(width()) / static_cast<float>(std::max(1, ww));
    const float sy = static_cast<float>(height()) / static_cast<float>(std::max(1, wh));
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        InputEvent ev;
        switch (e.type) {
            case SDL_QUIT:
                closed_ = true;
                ev.kind = InputEvent::Closed;
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
                ev.kind = InputEvent::PointerMove;
                ev.x = static_cast<float>(e.motion.x) * sx;
                ev.y = static_cast<float>(e.motion.y) * sy;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) continue;
                ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::PointerDown : InputEvent::PointerUp;
                ev.x = static_cast<float>(e.button.x) * sx;
                ev.y = static_cast<float>(e.button.y) * sy;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat) continue;
                ev.kind = e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
                ev.key = keyOf(e.key.keysym.sym);
                ev.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                break;
            case SDL_TEXTINPUT: {
                // One event per code point of the typed UTF-8.
                const std::string_view text(e.text.text);
                for (std::size_t i = 0; i < text.size();) {
                    const auto c = static_cast<unsigned char>(text[i]);
                    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
                    char32_t cp = n == 1 ? c : c & (0x7f >> n);
                    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < text.size(); ++k)
                        cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3f);
                    i += static_cast<std::size_t>(n);
                    InputEvent t;
                    t.kind = InputEvent::Text;
                    t.character = cp;
                    out.push_back(t);
                }
                continue;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                ev.kind = e.type == SDL_FINGERDOWN   ? InputEvent::TouchDown
                          : e.type == SDL_FINGERUP   ? InputEvent::TouchUp
                                                     : InputEvent::TouchMove;
                ev.x = e.tfinger.x * static_cast<float>(width());
                ev.y = e.tfinger.y * static_cast<float>(height());
                ev.id = static_cast<long long>(e.tfinger.fingerId);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                SDL_GameControllerOpen(e.cdevice.which);
                continue;
            case SDL_CONTROLLERAXISMOTION: {
                const int axis = padAxisOf(e.caxis.axis);
                if (axis < 0) continue;
                ev.kind = InputEvent::PadAxis;
                ev.key = axis;
                ev.value = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const int button = padButtonOf(e.cbutton.button);
                if (button < 0) continue;
                ev.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::PadButtonDown : InputEvent::PadButtonUp;
                ev.key = button;
                break;
            }
            case SDL_APP_WILLENTERBACKGROUND: ev.kind = InputEvent::Suspend; break;
            case SDL_APP_DIDENTERFOREGROUND: ev.kind = InputEvent::Resume; break;
#ifdef __EMSCRIPTEN__
            // A page in a tab that is not shown (another tab, the phone's
            // home screen) is the app in the background.
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_HIDDEN) ev.kind = InputEvent::Suspend;
                else if (e.window.event == SDL_WINDOWEVENT_SHOWN) ev.kind = InputEvent::Resume;
                else continue;
                break;
#endif
            default: continue;
        }
        out.push_back(ev);
    }
    return !closed_;
}

std::string SdlDisplay::rendererName() const {
#ifdef __EMSCRIPTEN__
    char* name = vanride_webgl_renderer();
    std::string out = name ? name : "";
    std::free(name);
    return out;
#else
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
#endif
}

void SdlDisplay::present() { SDL_GL_SwapWindow(window_); }

int SdlDisplay::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int SdlDisplay::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

double SdlDisplay::seconds() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlDisplay::setTextInput(bool on) {
    if (on == textInput_) return;
    textInput_ = on;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
    vanride_page_text_input(on ? 1 : 0);
#endif
}

}  // namespace vanride
