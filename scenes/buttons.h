// What the buttons of every screen share: the press pulse and the click;
// and how every sound effect of the screens plays.
#pragma once

namespace eng {
class Node;
}

namespace perch {

// A pressed button or level number swells to 1.1 times its screen scale
// (scaleX, scaleY) in 0.1 s and shrinks back in 0.1 s.
void pressPulse(eng::Node* node, float scaleX, float scaleY);

// An effect once (no loop, pitch 1, pan 0, gain 1), when the sound is on.
void soundEffect(const char* file);

// "Button.mp3" once, when the sound is on.
void clickSound();

}  // namespace perch
