/*
 * Shows the engine's frames in an SDL window and feeds the window's mouse, keys and focus changes
 * back to the engine. open() sets the window up and makes the painter the director's renderer.
 * From then on step() handles the waiting events, reports a change of text field, puts the frame
 * on screen and takes a screenshot if one was asked for. The painter draws straight into the
 * window's memory when the layout allows, and otherwise into its own frame, which present()
 * converts. The destructor undoes this in reverse, so that nothing points at freed pixels.
 */
#include "HostWindow.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include "app/startup/ApplicationBase.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/GLView.h"
#include "engine/Image.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Allocations made between the two are left out of the leak report. The calls must come in pairs
// on the same thread.
#define VOSK_LSAN_DISABLE() __lsan_disable()
#define VOSK_LSAN_ENABLE() __lsan_enable()
#else
#define VOSK_LSAN_DISABLE()
#define VOSK_LSAN_ENABLE()
#endif

namespace {

// The mouse stands for a single finger, so one id serves every touch.
constexpr int kTouchId = 0;
enum { kDown, kMove, kUp };

}  // namespace

HostWindow::~HostWindow() {
    // A window that did not open has nothing to undo: open() has already shut SDL down or never
    // got it up.
    if (!window_) return;
    auto* director = engine::Director::sharedDirector();
    // The director holds a plain pointer to this object's painter. It is taken back only if it is
    // still ours, so a renderer set since then stays.
    if (director->getRenderer() == &painter_) director->setRenderer(nullptr);
    // The pixels belong to the window's surface, so the painter has to let go of them before the
    // window is destroyed.
    painter_.paintInto(nullptr, 0, 0, 0);
    VOSK_LSAN_DISABLE();
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    VOSK_LSAN_ENABLE();
}

bool HostWindow::open(int width, int height, const std::string& screenshotFolder) {
    // The display libraries keep allocations of their own for the process's
    // life; a sanitized build's leak check is not about them.
    VOSK_LSAN_DISABLE();
    // The host's own stop signals stay its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The display's own shared-memory picture: SDL would otherwise put an
    // OpenGL texture behind the surface, and with no GPU (a virtual display)
    // that costs more than our drawing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Do not return between here and the matching enable, or leak checking would stay off for the
    // rest of the run.
    const bool up = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (up) {
        window_ = SDL_CreateWindow("vosk-host", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
        // The surface belongs to the window and goes with it, so it is not freed separately.
        if (window_) surface_ = SDL_GetWindowSurface(window_);
    }
    VOSK_LSAN_ENABLE();
    if (!up) {
        std::fprintf(stderr, "vosk-host: no window (%s); running headless\n", SDL_GetError());
        return false;
    }
    // Covers a window that was not made as well as one without a surface. The error text is
    // printed before the clean-up can change it, and window_ is cleared so the destructor does not
    // tear down again.
    if (!surface_) {
        std::fprintf(stderr, "vosk-host: no window (%s); running headless\n", SDL_GetError());
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
        return false;
    }
    width_ = width;
    height_ = height;
    screenshotFolder_ = screenshotFolder;
    // Compares the surface with width_ and height_, so both must be set before this call.
    attachSurface();
    SDL_StartTextInput();
    engine::Director::sharedDirector()->setRenderer(&painter_);
    std::printf("vosk-host: window %dx%d\n", width, height);
    std::fflush(stdout);
    return true;
}

void HostWindow::attachSurface() {
    // Direct painting needs the exact size, the one pixel format and a surface whose pixels can be
    // reached without a lock. Failing any of these, the painter gets a null target and present()
    // copies its frame instead.
    const bool matches = surface_ && !SDL_MUSTLOCK(surface_) && surface_->w == width_ && surface_->h == height_ &&
                         surface_->format->format == SDL_PIXELFORMAT_RGB888;
    if (matches) painter_.paintInto(surface_->pixels, surface_->w, surface_->h, surface_->pitch);
    else painter_.paintInto(nullptr, 0, 0, 0);
}

// Always returns true: closing the window ends the run through the director, not as a failed step.
bool HostWindow::step() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    reportTextEntry();
    present();
    // F12 only sets the flag, and the shot waits until the new frame is on the surface. Several
    // presses within one step give one screenshot.
    if (shotAsked_) {
        shotAsked_ = false;
        screenshot();
    }
    return true;
}

void HostWindow::handle(const SDL_Event& event) {
    switch (event.type) {
        // Closing the window ends the game as the back of the task list would.
        case SDL_QUIT: engine::Director::sharedDirector()->end(); break;
        case SDL_MOUSEBUTTONDOWN:
            // mouseDown_ keeps touches paired: a second press without a release is ignored, as is
            // a release without a press. Motion counts only in between.
            if (event.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
                mouseDown_ = true;
                touch(kDown, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_) touch(kMove, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                touch(kUp, event.button.x, event.button.y);
            }
            break;
        case SDL_TEXTINPUT:
            // SDL sends the text as UTF-8, perhaps several bytes for one character. With no field
            // in focus it is dropped.
            if (auto* field = engine::NativeTextField::focused()) field->type(event.text.text);
            break;
        case SDL_KEYDOWN: {
            // Only keys that edit or command are handled here. Printable characters arrive as
            // SDL_TEXTINPUT, and handling them here too would type them twice.
            auto* field = engine::NativeTextField::focused();
            switch (event.key.keysym.sym) {
                case SDLK_ESCAPE: {
                    const bool taken = engine::GLView::sharedOpenGLView()->handleBackKey();
                    std::printf("vosk-host: back key, %s\n", taken ? "taken" : "not taken");
                    std::fflush(stdout);
                    break;
                }
                case SDLK_F12: shotAsked_ = true; break;
                case SDLK_BACKSPACE:
                    if (field) field->deleteBackward();
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    if (field) field->pressReturn();
                    break;
                default: break;
            }
            break;
        }
        case SDL_WINDOWEVENT:
            // What the activity does when it goes to the background and back.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !inBackground_) {
                // The flag lets one pause match one resume, even if the same focus event comes
                // twice.
                inBackground_ = true;
                if (auto* app = ApplicationBase::sharedApplication()) app->applicationDidEnterBackground();
                std::printf("vosk-host: focus lost, paused\n");
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && inBackground_) {
                inBackground_ = false;
                if (auto* app = ApplicationBase::sharedApplication()) app->applicationWillEnterForeground();
                std::printf("vosk-host: focus back, resumed\n");
            }
            break;
        default: break;
    }
}

// Passes a single touch as arrays of one, using the addresses of the local values.
void HostWindow::touch(int phase, float x, float y) {
    auto* view = engine::GLView::sharedOpenGLView();
    // The window is the surface, so its pixels are frame pixels.
    const int id = kTouchId;
    if (phase == kDown) view->handleTouchesBegin(1, &id, &x, &y);
    else if (phase == kMove) view->handleTouchesMove(1, &id, &x, &y);
    else view->handleTouchesEnd(1, &id, &x, &y);
    if (phase == kMove) return;
    // The log gives design coordinates, which need not equal the window pixels that were passed to
    // the view.
    const engine::Point at = view->frameToDesign({x, y});
    std::printf("vosk-host: touch %s at %.0f,%.0f\n", phase == kDown ? "down" : "up", at.x, at.y);
    std::fflush(stdout);
}

// So a driver knows when typing has a field to go to.
void HostWindow::reportTextEntry() {
    const engine::NativeTextField* field = engine::NativeTextField::focused();
    // Prints only on a change. Going straight from one field to another prints a second "open"
    // with no "closed" between them.
    if (field == openField_) return;
    openField_ = field;
    if (field) {
        const engine::Point at = field->getPosition();
        std::printf("vosk-host: text entry open at %.0f,%.0f\n", at.x, at.y);
    } else {
        std::printf("vosk-host: text entry closed\n");
    }
    std::fflush(stdout);
}

void HostWindow::present() {
    if (!painter_.paintedIntoCaller()) {
        // Another pixel format: converted into the surface once.
        const engine::Image frame = painter_.frame();
        // If the sizes differ or the lock fails, the copy is left out and the window keeps its old
        // picture for this frame. RGBA32 takes 4 bytes a pixel, so a row 1280 wide is 5120 bytes.
        if (surface_ && frame.width == surface_->w && frame.height == surface_->h && SDL_LockSurface(surface_) == 0) {
            SDL_ConvertPixels(frame.width, frame.height, SDL_PIXELFORMAT_RGBA32, frame.pixels.data(), frame.width * 4,
                              surface_->format->format, surface_->pixels, surface_->pitch);
            SDL_UnlockSurface(surface_);
        }
    }
    SDL_UpdateWindowSurface(window_);
    // A surface made again (after a change of display) is painted next frame.
    SDL_Surface* now = SDL_GetWindowSurface(window_);
    // SDL may replace the surface, and the old pixels are then no longer valid, so the painter
    // must be pointed at the new one before it draws again.
    if (now != surface_) {
        surface_ = now;
        attachSurface();
    }
}

// Writes two pictures under one number: the .png is read back from the window's surface, the
// .frame.png comes from the painter. Comparing them shows whether a fault lies in the drawing or
// in the copy to the window.
bool HostWindow::screenshot() {
    engine::Image shown(width_, height_);
    if (!surface_ || surface_->w != width_ || surface_->h != height_ || SDL_LockSurface(surface_) != 0 ||
        SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels, surface_->pitch,
                          SDL_PIXELFORMAT_RGBA32, shown.pixels.data(), width_ * 4) != 0) {
        // The lock is the second last test, so a failure may come before or after it was taken.
        // The surface's own count tells whether there is one to release.
        if (surface_ && surface_->locked) SDL_UnlockSurface(surface_);
        std::fprintf(stderr, "vosk-host: screenshot not read from the window: %s\n", SDL_GetError());
        return false;
    }
    SDL_UnlockSurface(surface_);
    // The next number free in the folder, so an earlier run's shots stay.
    std::string base;
    std::error_code ec;
    do {
        // Counts on from the last number used and passes over one if either of its files exists.
        // With shots_ at 0 and vosk-host-1.png in the folder, the next shot is vosk-host-2.
        base = (std::filesystem::path(screenshotFolder_) / ("vosk-host-" + std::to_string(++shots_))).string();
    } while (std::filesystem::exists(base + ".png", ec) || std::filesystem::exists(base + ".frame.png", ec));
    std::string why;
    // If the first picture cannot be written, the second is not tried.
    if (!shown.writePng(base + ".png", &why) || !painter_.writePng(base + ".frame.png", &why)) {
        std::fprintf(stderr, "vosk-host: screenshot %s not written: %s\n", base.c_str(), why.c_str());
        return false;
    }
    std::printf("vosk-host: screenshot %s.png\n", base.c_str());
    std::fflush(stdout);
    return true;
}
