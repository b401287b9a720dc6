// The backend of a program that runs in a Web Worker beside the page (the
// prover): no canvas, no events, no sound, no clock to pace it. It plays
// scenes unseen, stepped by its own code, with the files its page script
// has written before it starts.
#include <emscripten.h>

#include "engine/audio/audio.h"
#include "engine/director.h"
#include "engine/platform/platform.h"

namespace eng::platform {

bool initVideo(bool, std::string&) { return true; }
void shutdownVideo() {}
// It draws nothing.
std::unique_ptr<RenderView> createRenderView(Size frame, const std::string& title, bool, std::string&) {
    return createNullRenderView(frame, title);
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
