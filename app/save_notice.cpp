#include "app/save_notice.h"

#include "app/design.h"

namespace perch {

namespace {
// Where the line sits, in design units: above the level select's buttons
// and the title's sound button, over the ground of a level.
constexpr float kLineX = 384.f;
constexpr float kLineY = 150.f;
}  // namespace

const char* saveNoticeImage(eng::SaveStatus status) {
    switch (status) {
        case eng::SaveStatus::DiskFull: return "save_full.png";
        case eng::SaveStatus::ReadOnly: return "save_readonly.png";
        case eng::SaveStatus::NoPermission: return "save_permission.png";
        case eng::SaveStatus::Unreadable: return "save_unreadable.png";
        case eng::SaveStatus::WriteError: return "save_error.png";
        case eng::SaveStatus::Saved:
        case eng::SaveStatus::Pending: break;
    }
    return "";
}

std::unique_ptr<SaveNotice> SaveNotice::create() {
    std::unique_ptr<SaveNotice> notice(new SaveNotice());
    notice->scheduleUpdate();
    return notice;
}

void SaveNotice::update(float) {
    const eng::SaveStatus status = eng::KeyValueStore::getInstance()->saveStatus();
    // While a save is on its way the line stays as it was.
    if (status == eng::SaveStatus::Pending || status == status_) return;
    status_ = status;
    const char* image = saveNoticeImage(status);
    if (!*image) {
        if (line_) line_->setVisible(false);
        return;
    }
    if (!line_) line_ = addChild(eng::Sprite::create(image));
    else line_->setTexture(image);
    const DesignScale scale = DesignScale::ofScreen();
    line_->setScale(scale.x, scale.y);
    line_->setPosition(scale.at({kLineX, kLineY}));
    line_->setVisible(true);
}

std::string SaveNotice::shown() const {
    return line_ && line_->isVisible() ? line_->getTextureName() : std::string();
}

}  // namespace perch
