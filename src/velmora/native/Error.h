// The host's plain error: a message, an error id (0 by default) and the
// host's class name. Every error that the system raises derives from it.
//
//   throw native::Error("Invalid root class", 0);
//   catch (const native::Error& e) { e.message(); e.errorID(); e.name(); }
#pragma once

#include <exception>
#include <string>

namespace velmora::native {

class Error : public std::exception {
public:
    explicit Error(std::string message = "", int errorID = 0);

    const std::string& message() const { return mMessage; }
    int errorID() const { return mErrorID; }
    // The host's class name of the error, such as "Error" or "RangeError".
    virtual std::string name() const { return "Error"; }
    // "Name: message", as the host writes an error.
    std::string toString() const;

    const char* what() const noexcept override { return mMessage.c_str(); }

private:
    std::string mMessage;
    int mErrorID;
};

}  // namespace velmora::native
