#pragma once
// Another program dropping a file on one of our windows through the X drag-and-drop protocol: a
// second X client of its own that hovers over the window at a screen point and drops there.
#include <string>

union SDL_Event;
struct SDL_Window;

namespace xdndtest {

// Starts the drag on a thread of its own with its own connection: enter, one position at
// (rootX, rootY), drop, then it hands over `uri` when asked. The caller pumps its messages meanwhile.
class XdndSource {
public:
    XdndSource(SDL_Window* target, int rootX, int rootY, std::string uri);
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    struct State;

private:
    State* state_;
};

}  // namespace xdndtest
