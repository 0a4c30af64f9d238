/*
 * Makes the interstitial countdown behaviour available to scenes by name.
 */
#include "ads/AdsClasses.h"

#include "ads/InterstitialAdManager.h"

namespace vanride {

void addAdsClasses(Catalog& catalog) { catalog.add<InterstitialAdManager>("InterstitialAdManager"); }

}  // namespace vanride
