/*
 * Prefixes the message with the virtual name(), so subclasses print their own; an empty message
 * drops the colon.
 */
#include "velmora/native/Error.h"

#include <utility>

namespace velmora::native {

Error::Error(std::string message, int errorID) : mMessage(std::move(message)), mErrorID(errorID) {}

std::string Error::toString() const {
    return mMessage.empty() ? name() : name() + ": " + mMessage;
}

}  // namespace velmora::native
