/*
 * Supplies a render view that keeps a frame size and title but whose draw calls do nothing,
 * through the interface a real view has.
 */
#include "engine/director.h"
#include "engine/platform/renderer.h"

namespace eng {
namespace {

class NullRenderView : public RenderView {
public:
    NullRenderView(Size frame, std::string title) : frame_(frame), title_(std::move(title)) {}
    Size getFrameSize() const override { return frame_; }
    // The view owns this renderer, so the reference must not outlive it; saveScreenshot on it
    // returns false.
    Renderer& renderer() override { return renderer_; }
    const std::string& title() const override { return title_; }

private:
    Size frame_;
    std::string title_;
    NullRenderer renderer_;
};

}  // namespace

std::unique_ptr<RenderView> createNullRenderView(Size frameSize, std::string title) {
    return std::make_unique<NullRenderView>(frameSize, std::move(title));
}

}  // namespace eng
