// Advertising stub: the desktop build shows no ads; a request is logged.
#pragma once

namespace eng::ads {

void banner(int positionCode);
void fullScreen();

}  // namespace eng::ads
