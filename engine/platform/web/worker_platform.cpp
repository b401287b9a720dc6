// The backend of a program that runs in a Web Worker beside the page (the
// prover): no canvas, no events, no sound, no clock to pace it. It plays
// scenes unseen, stepped by its own code, with the files its page script
// has written before it starts.
#include <emscripten.h>

#include "engine/audio/audio.h"
#include "engine/director.h"
#include "engine/platform/platform.h"
#include "engine/platform/software_renderer.h"

namespace eng::platform {
namespace {

class UnseenView : public RenderView {
public:
    UnseenView(Size frame, std::string title)
        : frame_(frame), title_(std::move(title)),
          renderer_(static_cast<int>(frame.width), static_cast<int>(frame.height)) {}
    Size getFrameSize() const override { return frame_; }
    Renderer& renderer() override { return renderer_; }
    const std::string& title() const override { return title_; }

private:
    Size frame_;
    std::string title_;
    SoftwareRenderer renderer_;
};

}  // namespace

bool initVideo(bool, std::string&) { return true; }
void shutdownVideo() {}
std::unique_ptr<RenderView> createRenderView(Size frame, const std::string& title, bool, std::string&) {
    return std::make_unique<UnseenView>(frame, title);
}
void keepFramesForScreenshot(RenderView&) {}
bool pollEvents(AppEvents&) { return true; }
void waitEvents(double) {}
double nowSeconds() { return emscripten_get_now() / 1000.0; }
void sleepSeconds(double) {}
void breathe() {}
// Its files are all there before it runs.
float assetsProgress() { return 1.f; }
void assetsAwaited(bool) {}
void wantPictureScale(int) {}
unsigned arrivals() { return 0; }
bool savePending() { return false; }
bool shareLink(const std::string&) { return false; }
std::unique_ptr<AudioEngine> createAudio() { return std::make_unique<RecordingAudio>(); }

}  // namespace eng::platform
