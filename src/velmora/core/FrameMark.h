// Marks a drawing through an instance as that instance's frame while it runs:
// no frame of any instance may begin meanwhile, and code of another instance
// that runs inside it gives this instance back as current (FrameGiveBack).
// The frame loop marks its frames; a stage drawn into a bitmap through the
// current instance is marked too. Inside a marked frame it changes nothing.
// When a marked frame ends, also by an error, its instance is current again
// (unless disposed): code inside may have made another one current and
// raised before giving it back.
//
//   const FrameMark frame(*instance);   // the caller holds the instance
//   ...                                 // draw through Velmora::current()
#pragma once

namespace velmora::core {

class Velmora;

class FrameMark {
public:
    explicit FrameMark(Velmora& instance) noexcept;
    ~FrameMark();
    FrameMark(const FrameMark&) = delete;
    FrameMark& operator=(const FrameMark&) = delete;

private:
    // The marked frame's instance, or null inside a marked frame.
    Velmora* mMarked;
};

}  // namespace velmora::core
