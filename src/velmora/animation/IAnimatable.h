// Anything that a juggler can advance: tweens, delayed calls, other jugglers
// and application objects. `time` is the seconds passed since the last call.
//
//   class Spinner : public velmora::animation::IAnimatable {
//       void advanceTime(double time) override { mAngle += time * mSpeed; }
//       double mAngle = 0, mSpeed = 1;
//   };
#pragma once

namespace velmora::animation {

class IAnimatable {
public:
    virtual ~IAnimatable() = default;
    virtual void advanceTime(double time) = 0;

protected:
    IAnimatable() = default;
    IAnimatable(const IAnimatable&) = default;
    IAnimatable& operator=(const IAnimatable&) = default;
};

}  // namespace velmora::animation
