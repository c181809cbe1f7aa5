// Compiled once per executable with VESMARA_MAIN_BUNDLE_ID set to that
// executable's bundle identifier.
#include "Bundle.h"

#ifndef VESMARA_MAIN_BUNDLE_ID
#error "VESMARA_MAIN_BUNDLE_ID must be defined"
#endif

const char* vesmara::platform::mainBundleIdentifier() { return VESMARA_MAIN_BUNDLE_ID; }
