// The engine's platform seam: everything a backend provides. Two exist,
// engine/platform/sdl/ (the desktop: SDL2, SDL_image, SDL_mixer) and
// engine/platform/web/ (a browser: the page's canvas, WebGL, Web Audio);
// CMake builds exactly one of them into the engine. The app loop
// (engine/app) and the rest of the engine use only this header, so a new
// backend is a folder that defines:
//
//   - the functions below (video, the render view, events, time, sound);
//   - decodePng and encodePngFile (image_codec.h);
//   - a Renderer (renderer.h) for the view it makes: its own, or the
//     engine's SoftwareRenderer (software_renderer.h), which needs nothing
//     but memory, as every headless run uses.
//
// The rules every backend shares are the engine's, not the backend's:
// letterboxing of touches and the background rule (events.h), the fixed
// frame loop (engine/app/window_loop.h), the files the game reads
// (engine/base/file_utils.h) and the fall-back to RecordingAudio
// (engine/audio/audio.h). A backend turns what its platform tells it into
// those calls and decides nothing itself.
#pragma once

#include <memory>
#include <string>

#include "engine/base/types.h"
#include "engine/platform/events.h"

namespace eng {
class AudioEngine;
class RenderView;
}

namespace eng::platform {

// ---- video --------------------------------------------------------------------

// Starts the video side, and forgets the touches and reports of an earlier
// run. Headless it must need no display. False, with `error` set ("no
// display available ...; try --headless"), when a window cannot be had.
bool initVideo(bool headless, std::string& error);
void shutdownVideo();

// The view the game draws on: `frame` is the device frame size in points,
// the visible size every scene sees. Headless, an offscreen picture of
// exactly `frame` pixels (the SoftwareRenderer, so that screenshots are the
// same on every backend); else a window or canvas, fitted to the screen and
// letterboxed. Null, with `error` set, when it cannot be made.
std::unique_ptr<RenderView> createRenderView(Size frame, const std::string& title, bool headless,
                                             std::string& error);

// Asked before the first frame when a screenshot will be taken: a view that
// cannot read its picture back afterwards keeps a copy of each finished
// frame. Nothing to do for one that can.
void keepFramesForScreenshot(RenderView& view);

// ---- events -----------------------------------------------------------------------

// Drains what the platform has to say, once per pass of the loop: pointer
// input goes to a TouchFilter (mouse as touch 0, fingers as 1, 2, ... while
// they are down, positions in scene points with y up), reasons to be away and
// exposures to `events` (events.h). Returns false once the window was closed.
bool pollEvents(AppEvents& events);
// Waits up to `seconds` for an event (the loop in the background).
void waitEvents(double seconds);

// ---- time -------------------------------------------------------------------------

// A steady clock in seconds; only the app loop reads it.
double nowSeconds();
// Sleeps until the next step is due (may be a no-op where something else,
// such as the page's animation frames, paces the loop).
void sleepSeconds(double seconds);
// Lets the system breathe between two heavy parts of a frame: a page gives
// control back to the browser for a moment (one long task would leave a slow
// phone unresponsive); nothing on a desktop. Reached from the frame loop by
// direct calls only (see web.cmake).
void breathe();

// ---- files ------------------------------------------------------------------------

// How much of the game's files has come, 0..1: a browser fetches the levels'
// art in the background once the title shows; on a desktop every file is
// there from the start (1).
float assetsProgress();
// Whether a scene waits for those files: a browser then says so if they
// could not be fetched, and offers to try again.
void assetsAwaited(bool waiting);
// The pictures are wanted at `scale` pixels per design unit (the director
// asks at every frame where the screen needs more than 1): a browser fetches
// the 2x set then, once, after the title and the levels. A desktop has every
// file already.
void wantPictureScale(int scale);
// How many times files have come in since the start (a browser's packages,
// as each is written; always 0 on a desktop): when it changes, the texture
// cache looks again for the sharper twins of its pictures.
unsigned arrivals();

// ---- saved progress ------------------------------------------------------------

// True while what the store last wrote is still on its way to the platform's
// own storage: a browser copies the page's files to its database a moment
// after the write. A desktop's disk has it once the write returns (false).
bool savePending();

// ---- sharing ------------------------------------------------------------------

// Hands a shared level's link on, `fragment` being what follows the "#": a
// page puts it in its own address (the player copies or shares it from
// there) and on the clipboard where the browser allows; a desktop puts the
// game's address with it on the clipboard. False when nothing could take it
// (headless).
bool shareLink(const std::string& fragment);

// ---- sound ------------------------------------------------------------------------

// The sound of a windowed run (a headless one records only). A platform with
// no sound to give logs one line and hands back a RecordingAudio.
std::unique_ptr<AudioEngine> createAudio();

}  // namespace eng::platform
