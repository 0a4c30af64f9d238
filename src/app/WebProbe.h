#pragma once

#include <string>

namespace vanride {

class Engine;
class WindowFrontEnd;

// What the window shows, for the page around the game in a browser (its
// tests and the player's console): while one lives, the browser build's
// `vanride_probe()` gives the window's frame as JSON. The page asks between
// frames, when the objects of the frame drawn last may be gone already (a
// scene changes, an object is removed after the draw); so once asked, the
// probe takes its description right after each draw, and a question is
// answered with the latest. A game nobody asks pays nothing.
class WebProbe {
public:
    WebProbe(WindowFrontEnd& front, Engine& engine);
    ~WebProbe();
    WebProbe(const WebProbe&) = delete;
    WebProbe& operator=(const WebProbe&) = delete;

    // {"frames": drawn so far, "width"/"height": the drawing's pixels,
    //  "scene": the scene's name, "driving": whether the player drives,
    //  "speed": the speed readout on screen ("" when none),
    //  "go"/"stop"/"left"/"right": the driving pads [x, y, w, h] in pixels,
    //  "widgets": [[object path, x, y, w, h, usable], ...] in pixels}
    // of the window now.
    std::string describe() const;
    // The description taken after the latest draw ("null" before the first
    // draw after the first question).
    const std::string& ask();

private:
    WindowFrontEnd& front_;
    Engine& engine_;
    bool asked_ = false;
    std::string taken_ = "null";
};

}  // namespace vanride
