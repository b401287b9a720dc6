// The line "Progress could not be saved", and why, over whatever screen the
// player is on while the store's saves fail. It follows the store every
// frame: it shows once a save has failed and goes once one lands. The
// director draws it over every scene (Director::setNotificationNode).
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"

namespace perch {

class SaveNotice : public eng::Node {
public:
    static std::unique_ptr<SaveNotice> create();
    void update(float dt) override;
    // The picture shown now, "" while every save has landed.
    std::string shown() const;

private:
    eng::Sprite* line_ = nullptr;
    eng::SaveStatus status_ = eng::SaveStatus::Saved;
};

// The picture that says why saves fail ("save_full.png"), or "".
const char* saveNoticeImage(eng::SaveStatus status);

}  // namespace perch
