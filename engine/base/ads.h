// Advertising stub: the game shows no ads; a request is only a debug line.
#pragma once

namespace eng::ads {

void banner(int positionCode);
void fullScreen();

}  // namespace eng::ads
