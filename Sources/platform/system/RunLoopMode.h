#pragma once

namespace perch {

// Whether the main thread runs in its default mode. A modal panel or a wait for a reply runs a
// nested event loop in which Qt would still fire timers; work scheduled for the default mode only
// (the polling tick) checks this and stands aside meanwhile.
class RunLoopMode {
public:
    static bool isDefault() { return sModalDepth == 0; }

    // Marks a modal stretch for its lifetime.
    class ModalScope {
    public:
        ModalScope() { ++sModalDepth; }
        ~ModalScope() { --sModalDepth; }
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;
    };

private:
    static inline int sModalDepth = 0;
};

} // namespace perch
