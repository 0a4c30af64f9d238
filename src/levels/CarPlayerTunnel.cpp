// Tunnels: no rain or snow falls on the van while it is inside one.
#include "levels/CarPlayer.h"
#include "weather/WeatherController.h"

namespace vanride {

void CarPlayer::onTriggerExit(SceneObject& volume) {
    // Only tunnels care about the van leaving.
    if (!volume.compareTag("TunnelCube")) return;
    isInTunnel = false;
    weatherEffects(true);
}

// Runs every frame, so effects the weather switches on meanwhile go off too.
void CarPlayer::onUpdate() {
    if (isInTunnel) weatherEffects(false);
}

void CarPlayer::weatherEffects(bool on) {
    // A scene without weather has nothing to hide.
    WeatherController* weather = warnings_.published(WeatherController::instance, "CarPlayer",
                                                     "WeatherController.instance",
                                                     "the tunnel leaves the weather effects alone");
    if (!weather) return;
    const std::vector<SceneObject*>* effects = nullptr;
    if (weather->currentWeather == WeatherType::Rain)
        effects = &weather->RainEffects;
    else if (weather->currentWeather == WeatherType::Snow)
        effects = &weather->SnowEffects;
    if (!effects) return;
    for (SceneObject* effect : *effects) {
        if (!effect) continue;
        if (on)
            effect->setActive(true);
        else if (effect->activeSelf())
            effect->setActive(false);
    }
}

}  // namespace vanride
