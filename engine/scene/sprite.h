// A node that draws a texture. Anchor (0.5, 0.5); content size = the
// picture's size in design units (texture.h), whichever set it is drawn from.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/node.h"
#include "engine/scene/texture.h"

namespace eng {

class Sprite : public Node {
public:
    Sprite();
    // A missing image gives an empty sprite (content size 0) and one log line.
    static std::unique_ptr<Sprite> create(const std::string& fileName);
    static std::unique_ptr<Sprite> create();

    // Sets the texture by file name; the content size follows the image.
    void setTexture(const std::string& fileName);
    void setTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    // File name of the current texture ("" when none).
    const std::string& getTextureName() const { return textureName_; }
    // The image file the sprite shows: the current texture's name, or the
    // file last asked for when that image was missing ("" when none).
    const std::string& getFileName() const { return fileName_; }

    void setBlendMode(BlendMode m) { blend_ = m; }
    BlendMode getBlendMode() const { return blend_; }

    // Part of the picture shown, in its design units (its 1x pixels) from its
    // top-left (the whole picture by default); the content size becomes the
    // rectangle's size.
    void setTextureRect(const Rect& rect);

    void draw(Renderer& r, const Affine& nodeToWorld) override;

private:
    std::shared_ptr<Texture> texture_;
    std::string textureName_;
    std::string fileName_;
    BlendMode blend_ = BlendMode::Normal;
    Rect textureRect_;
    bool hasTextureRect_ = false;
};

}  // namespace eng
