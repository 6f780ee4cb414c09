#pragma once

#include <string>

#include "engine/SoftwareRenderer.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

// The host's window: shows the software renderer's frame each frame (painted
// straight into the window's surface when its pixels are 32-bit XRGB, as an
// X display's are, so showing it copies nothing more) and
// plays the device's part for input. The mouse is one finger (frame pixels
// through the view's mapping), the keyboard types into the open text field,
// Escape is the back key, losing and regaining focus send the game to the
// background and back, F12 writes a screenshot. Each touch delivered, back
// key and screenshot, and each opening and closing of a text field (never
// what is typed), is reported on standard output.
class HostWindow {
public:
    HostWindow() = default;
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Opens the window at the surface size and makes its renderer the
    // director's. False, said on standard error, when there is no display.
    bool open(int width, int height, const std::string& screenshotFolder);
    // After the director's frame: the window's input, then the frame shown.
    // Closing the window ends the director.
    bool step();
    // Writes what the window shows, and beside it the renderer's frame.
    bool screenshot();

private:
    void handle(const SDL_Event& event);
    void touch(int phase, float x, float y);
    void present();
    // Points the renderer at the window's surface, or back at its own frame.
    void attachSurface();
    void reportTextEntry();

    engine::SoftwareRenderer painter_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the window's; SDL owns it
    int width_ = 0;
    int height_ = 0;
    std::string screenshotFolder_;
    int shots_ = 0;
    bool mouseDown_ = false;
    bool inBackground_ = false;
    bool shotAsked_ = false;
    // The open text field last reported; compared only, never followed.
    const void* openField_ = nullptr;
};
