#include "platform/PrefsStore.h"

#include "engine/store/MemoryPrefsStore.h"

namespace vanride {

namespace {
PrefsStore*& installed() {
    static PrefsStore* store = nullptr;
    return store;
}
}  // namespace

PrefsStore& PrefsStore::instance() {
    // Until the app opens its file, progress lives in memory so that nothing
    // that writes early has to test for a store.
    static MemoryPrefsStore fallback;
    PrefsStore* store = installed();
    return store ? *store : fallback;
}

void PrefsStore::setInstance(PrefsStore* store) { installed() = store; }

}  // namespace vanride
