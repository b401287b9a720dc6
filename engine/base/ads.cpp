/*
 * Turns each request into one log line under the "ads" tag.
 */
#include "engine/base/ads.h"

#include "engine/base/log.h"

namespace eng::ads {

void banner(int positionCode) { logTagged("ads", "banner advertisement (position %d)", positionCode); }
void fullScreen() { logTagged("ads", "full-screen advertisement"); }

}  // namespace eng::ads
