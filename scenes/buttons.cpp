/*
 * Gives pressed controls their pulse, two scale steps of 0.1 s run in turn, and plays effects only
 * while MUSIC is 0.
 */
#include "scenes/buttons.h"

#include "app/progress.h"
#include "engine/engine.h"

namespace perch {

void pressPulse(eng::Node* node, float scaleX, float scaleY) {
    node->runAction(eng::Sequence::create(
        eng::actions(eng::ScaleTo::create(0.1f, 1.1f * scaleX, 1.1f * scaleY),
                     eng::ScaleTo::create(0.1f, scaleX, scaleY))));
}

void soundEffect(const char* file) {
    // clickSound() comes through here too.
    if (MUSIC == 0) eng::AudioEngine::getInstance()->playEffect(file, false, 1.f, 0.f, 1.f);
}

void clickSound() {
    soundEffect("Button.mp3");
}

}  // namespace perch
