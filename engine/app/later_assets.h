// Files that come after the game has started: the browser build fetches the
// levels' art in the background once the title shows. A scene that needs
// them waits while this is below 1.
#pragma once

#include <functional>

namespace eng {

// How much of them has come, 0..1 (1 at once on the desktop).
float laterAssetsProgress();
// A scene waits for them (the loading view), or no longer does; the page
// then says so when they could not be fetched, and offers to try again.
void awaitLaterAssets(bool waiting);
bool laterAssetsAwaited();
// Tests stand in for the platform (null: the platform again).
void setLaterAssetsProgressForTesting(std::function<float()> progress);

}  // namespace eng
