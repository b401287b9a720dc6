/*
 * Draws a texture, or a rectangle cut from it, as a tinted quad spanning the node's content size.
 * Choosing a texture or rectangle also resets that size, and with it the bounding box and anchor
 * offset. Rectangles stay in unscaled units until drawing turns them into pixels.
 */
#include "engine/scene/sprite.h"

#include "engine/platform/renderer.h"

namespace eng {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

std::unique_ptr<Sprite> Sprite::create(const std::string& fileName) {
    auto s = std::make_unique<Sprite>();
    if (!s->init()) return nullptr;
    s->setTexture(fileName);
    return s;
}

std::unique_ptr<Sprite> Sprite::create() {
    auto s = std::make_unique<Sprite>();
    if (!s->init()) return nullptr;
    return s;
}

void Sprite::setTexture(const std::string& fileName) {
    setTexture(TextureCache::getInstance()->addImage(fileName));
    // Must follow the call above, which overwrites fileName_ with the texture's own name, or
    // empties it for null.
    fileName_ = fileName;
}

void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    textureName_ = texture_ ? texture_->getName() : std::string();
    fileName_ = textureName_;
    // Drops any earlier rectangle, so a caller sets the texture first, then the rectangle.
    hasTextureRect_ = false;
    setContentSize(texture_ ? texture_->getContentSize() : Size());
}

void Sprite::setTextureRect(const Rect& rect) {
    textureRect_ = rect;
    hasTextureRect_ = true;
    setContentSize(rect.size);
}

void Sprite::draw(Renderer& r, const Affine& nodeToWorld) {
    if (!texture_ || getOpacity() == 0) return;
    Size cs = getContentSize();
    // The texture's pixels, whichever set it holds (a sharper one may have
    // come since the sprite was made).
    const float k = static_cast<float>(texture_->getScale());
    // At scale 2, a 30 x 40 rectangle at (10, 20) reads 60 x 80 pixels from (20, 40); the quad
    // stays 30 x 40.
    Rect src = hasTextureRect_ ? Rect(textureRect_.origin.x * k, textureRect_.origin.y * k,
                                      textureRect_.size.width * k, textureRect_.size.height * k)
                               : Rect(0.f, 0.f, static_cast<float>(texture_->getPixelsWide()),
                                      static_cast<float>(texture_->getPixelsHigh()));
    Color3B c = getColor();
    Color4F tint{c.r / 255.f, c.g / 255.f, c.b / 255.f, getOpacity() / 255.f};
    r.drawTexturedQuad(*texture_, src, nodeToWorld.apply({0.f, 0.f}),
                       nodeToWorld.apply({cs.width, 0.f}), nodeToWorld.apply({cs.width, cs.height}),
                       nodeToWorld.apply({0.f, cs.height}), tint, blend_);
}

}  // namespace eng
