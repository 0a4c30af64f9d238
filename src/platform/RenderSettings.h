#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Material.h"

namespace vanride {

// The global render settings of a scene: its sky, its fog and its
// environment lighting. Every scene has its own set, which starts at these
// defaults when the scene is built; active() is the set of the loaded scene.
// The game writes them, the tests read them and the window front end draws
// them each frame (sky behind everything, fog over the world, the ambient
// light on every lit surface, reflections scaled by reflectionIntensity).
struct RenderSettings {
    // Scene files name the loading scene's set "RenderSettings".
    static constexpr std::string_view globalName = "RenderSettings";

    // The sky drawn behind the scene; null draws the clear colour.
    const Material* skybox = nullptr;

    // Fog. Whether there is fog is a setting of the scene; the weather only
    // changes its colour and density (exponential fog: density per unit, so
    // the default density of 0 shows none).
    bool fog = true;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0;

    // How strongly the sky is reflected by shiny materials (0 to 1).
    float reflectionIntensity = 1;

    // Environment (ambient) lighting, derived from the sky by
    // recomputeAmbient(): the sky's colour lights every surface a little.
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};
    // The sky the ambient light was last computed from, and how many times
    // it was computed, so a change of sky can be checked to have re-lit the
    // scene.
    const Material* ambientSky = nullptr;
    std::uint32_t ambientRecomputes = 0;

    // Re-derives the environment lighting from the current sky. Without a
    // sky the ambient light keeps its colour.
    void recomputeAmbient() {
        ambientSky = skybox;
        if (skybox) ambientLight = skybox->color;
        ++ambientRecomputes;
    }

    // The settings of the loaded scene (a spare set while none is loaded).
    static RenderSettings& active();
};

}  // namespace vanride
