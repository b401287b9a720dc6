/*
 * Builds image menu items and runs the touch handling of the menu that holds them. Both ways of
 * creating an item end in one build step, which makes the sprites children of the item and keeps
 * plain pointers to them; the menu keeps plain pointers to its items in the same way. One touch
 * listener drives a press: begin picks the item under the finger, move picks again, and end may
 * fire the callback. pressed_ carries the item from one step to the next.
 */
#include "engine/ui/menu.h"

#include "engine/director.h"
#include "engine/input/event_listener.h"

namespace eng {

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage,
                                                     const std::string& selectedImage, Callback cb) {
    auto normal = Sprite::create(normalImage);
    auto selected = selectedImage.empty() ? nullptr : Sprite::create(selectedImage);
    return build(std::move(normal), std::move(selected), std::move(cb));
}

std::unique_ptr<MenuItemImage> MenuItemImage::create(std::shared_ptr<Texture> normal,
                                                     std::shared_ptr<Texture> selected, Callback cb) {
    auto n = Sprite::create();
    n->setTexture(std::move(normal));
    std::unique_ptr<Sprite> s;
    if (selected) {
        s = Sprite::create();
        s->setTexture(std::move(selected));
    }
    return build(std::move(n), std::move(s), std::move(cb));
}

std::unique_ptr<MenuItemImage> MenuItemImage::build(std::unique_ptr<Sprite> normal,
                                                    std::unique_ptr<Sprite> selected, Callback cb) {
    auto item = std::make_unique<MenuItemImage>();
    if (!item->init() || !normal) return nullptr;
    item->setAnchorPoint({0.5f, 0.5f});
    item->cb_ = std::move(cb);
    item->normal_ = item->addChild(std::move(normal));
    // The normal image alone sets the item's size, and both images are centred in it; a selected
    // image of another size does not change it.
    Size cs = item->normal_->getContentSize();
    item->setContentSize(cs);
    item->normal_->setPosition(cs.width * 0.5f, cs.height * 0.5f);
    if (selected) {
        item->selectedImg_ = item->addChild(std::move(selected));
        item->selectedImg_->setPosition(cs.width * 0.5f, cs.height * 0.5f);
        item->selectedImg_->setVisible(false);
    }
    return item;
}

void MenuItemImage::selected() {
    selected_ = true;
    // Without a textured selected image the normal one stays up, so a pressed item does not go
    // blank.
    if (selectedImg_ && selectedImg_->getTexture()) {
        normal_->setVisible(false);
        selectedImg_->setVisible(true);
    }
}

void MenuItemImage::unselected() {
    selected_ = false;
    normal_->setVisible(true);
    if (selectedImg_) selectedImg_->setVisible(false);
}

void MenuItemImage::activate() {
    if (enabled_ && cb_) cb_(this);
}

std::unique_ptr<Menu> Menu::create(std::vector<std::unique_ptr<MenuItemImage>> items) {
    auto menu = std::make_unique<Menu>();
    if (!menu->init()) return nullptr;
    // The menu's origin is where its items sit: the centre of the screen
    // until the owner moves the menu.
    Size vs = Director::getInstance()->getVisibleSize();
    // With the anchor at the corner, the position is the menu's origin: a visible size of 768 x
    // 1024 puts it at (384, 512), and items at (0, 0) land there.
    menu->setAnchorPoint({0.f, 0.f});
    menu->setContentSize(vs);
    menu->setPosition(vs.width * 0.5f, vs.height * 0.5f);
    for (auto& it : items) {
        // Null items are skipped, so createWithItem(nullptr) gives an empty menu, not a null one.
        if (!it) continue;
        it->setPosition(0.f, 0.f);
        menu->items_.push_back(menu->addChild(std::move(it)));
    }
    menu->installListener();
    return menu;
}

std::unique_ptr<Menu> Menu::createWithItem(std::unique_ptr<MenuItemImage> item) {
    std::vector<std::unique_ptr<MenuItemImage>> v;
    v.push_back(std::move(item));
    return create(std::move(v));
}

MenuItemImage* Menu::itemAt(Vec2 worldPoint) const {
    // Item boxes are in the menu's space, so the point is brought there first.
    Vec2 p = convertToNodeSpace(worldPoint);
    // The item drawn last is on top.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        MenuItemImage* item = *it;
        if (item->isVisible() && item->isEnabled() && !item->isPendingRemoval() &&
            item->getBoundingBox().containsPoint(p))
            return item;
    }
    return nullptr;
}

bool Menu::shownOnScreen() const {
    // isVisible() is asked of every ancestor too, because a menu under a hidden layer must not
    // take touches.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

void Menu::installListener() {
    auto l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    // The callbacks hold a plain this, so the listener must not outlive the menu. Returning false
    // leaves a touch that hits no item unclaimed.
    l->onTouchBegan = [this](Touch* t, Event*) {
        if (!shownOnScreen()) return false;
        pressed_ = itemAt(t->getLocation());
        if (!pressed_) return false;
        pressed_->selected();
        return true;
    };
    l->onTouchMoved = [this](Touch* t, Event*) {
        MenuItemImage* now = itemAt(t->getLocation());
        // The press follows the finger: one that starts on item A and slides onto B leaves A
        // unselected and fires B on release.
        if (now == pressed_) return;
        if (pressed_) pressed_->unselected();
        pressed_ = now;
        if (pressed_) pressed_->selected();
    };
    l->onTouchEnded = [this](Touch* t, Event*) {
        MenuItemImage* item = pressed_;
        pressed_ = nullptr;
        if (!item) return;
        item->unselected();
        // Fires only when the finger comes up on the item it pressed.
        if (itemAt(t->getLocation()) == item) item->activate();
    };
    addEventListener(std::move(l));
}

}  // namespace eng
