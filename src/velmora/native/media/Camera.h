// A camera, here only so that the video texture factories have their
// parameter type: this host has no camera, so getCamera() answers null.
//
//   std::shared_ptr<native::media::Camera> camera = native::media::Camera::getCamera();
#pragma once

#include <memory>
#include <string>

#include "velmora/native/NullableString.h"
#include "velmora/native/Object.h"

namespace velmora::native::media {

class Camera : public Object {
public:
    std::string qualifiedClassName() const override { return "native.media::Camera"; }

    // The camera of that name (the first without one): none on this host.
    static std::shared_ptr<Camera> getCamera(const NullableString& name = std::nullopt) {
        (void)name;
        return nullptr;
    }

protected:
    Camera() = default;
};

}  // namespace velmora::native::media
