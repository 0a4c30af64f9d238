#pragma once

namespace vanride {

// Key codes in `key` of key events.
struct KeyCode {
    enum : int {
        Other = 0,
        Up, Down, Left, Right, Space, Escape, Tab, Enter, Backspace,
        Letter = 0x100,  // + 'A' .. 'Z'
    };
};

// A player's input event of the window, in drawable pixels.
struct InputEvent {
    enum Kind {
        PointerMove, PointerDown, PointerUp,  // the mouse (or a touch that the window reports as one)
        KeyDown, KeyUp,
        Text,                                 // a typed character (of a text input)
        TouchDown, TouchMove, TouchUp,        // fingers, each by its id
        PadAxis, PadButtonDown, PadButtonUp,  // a game controller
        Suspend, Resume,                      // the app goes to the background and comes back
        Tilt,                                 // the device tilted sideways: `value`, -1 .. 1
        Closed,
    } kind = PointerMove;
    float x = 0, y = 0;
    int key = 0;          // a KeyCode; the axis or button of a pad
    char32_t character = 0;
    bool shift = false;
    long long id = 0;     // the finger of a touch
    float value = 0;      // a pad axis, -1 .. 1 (triggers 0 .. 1); a tilt

    // Pad axes and buttons in `key` of pad events.
    enum PadAxisCode { StickX = 0, StickY, TriggerLeft, TriggerRight };
    enum PadButtonCode { PadA = 0, PadB, PadUp, PadDown, PadLeft, PadRight, PadStart };
};

}  // namespace vanride
