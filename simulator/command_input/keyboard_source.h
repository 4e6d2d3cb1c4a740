// The seam between the command reader and a keyboard that is not standard input: a browser
// page's input line, whose lines arrive while the page goes on. Nothing else in the simulator
// knows where such a keyboard's lines come from.
#pragma once

#include <string>

class KeyboardSource {
   public:
    virtual ~KeyboardSource() = default;

    // The operator's next line, without its line end, in `line`, once the operator has typed
    // it. False when the keyboard's input has ended (`line` is then empty).
    virtual bool line_get(std::string& line) = 0;
};
