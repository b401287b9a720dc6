/*
 * Both requests become debug lines under one tag, so neither prints anything while the debug log
 * is off.
 */
#include "engine/base/ads.h"

#include "engine/base/log.h"

namespace eng::ads {

void banner(int positionCode) { debugTagged("ads", "banner advertisement (position %d)", positionCode); }
void fullScreen() { debugTagged("ads", "full-screen advertisement"); }

}  // namespace eng::ads
