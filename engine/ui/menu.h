// Image menu items inside a menu that listens for touches on its own: the
// item shows its selected image while pressed and fires on release inside
// it; hits are swallowed. The menu is a node of its own, so pausing the layer
// that holds it does not pause it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/sprite.h"

namespace eng {

class MenuItemImage : public Node {
public:
    using Callback = std::function<void(Node* sender)>;
    static std::unique_ptr<MenuItemImage> create(const std::string& normalImage,
                                                 const std::string& selectedImage, Callback cb);
    // The same from textures already in hand (drawn in code).
    static std::unique_ptr<MenuItemImage> create(std::shared_ptr<Texture> normal,
                                                 std::shared_ptr<Texture> selected, Callback cb);
    void selected();
    void unselected();
    void activate();
    bool isSelected() const { return selected_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    Sprite* getNormalImage() const { return normal_; }
    Sprite* getSelectedImage() const { return selectedImg_; }

private:
    static std::unique_ptr<MenuItemImage> build(std::unique_ptr<Sprite> normal,
                                                std::unique_ptr<Sprite> selected, Callback cb);
    Sprite* normal_ = nullptr;
    Sprite* selectedImg_ = nullptr;
    Callback cb_;
    bool selected_ = false;
    bool enabled_ = true;
};

class Menu : public Node {
public:
    // A menu at the centre of the screen holding the items (placed at its origin).
    static std::unique_ptr<Menu> create(std::vector<std::unique_ptr<MenuItemImage>> items);
    static std::unique_ptr<Menu> createWithItem(std::unique_ptr<MenuItemImage> item);
    const std::vector<MenuItemImage*>& items() const { return items_; }

    // The enabled, visible item under a scene point (top-most first), or null.
    MenuItemImage* itemAt(Vec2 worldPoint) const;

private:
    void installListener();
    bool shownOnScreen() const;
    std::vector<MenuItemImage*> items_;
    MenuItemImage* pressed_ = nullptr;
};

}  // namespace eng
