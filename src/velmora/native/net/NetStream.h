// A video stream, here only so that the video texture factories have their
// parameter type: this host plays no video, so a stream never has frames.
// Its `client` is the object that would receive the stream's callbacks.
//
//   auto stream = std::make_shared<native::net::NetStream>();
//   stream->setClient(handler);
#pragma once

#include <string>

#include "velmora/native/Object.h"
#include "velmora/native/Value.h"

namespace velmora::native::net {

class NetStream : public Object {
public:
    NetStream() = default;
    std::string qualifiedClassName() const override { return "native.net::NetStream"; }

    const Value& client() const { return mClient; }
    void setClient(Value client) { mClient = std::move(client); }

private:
    Value mClient;
};

}  // namespace velmora::native::net
