/*
 * Turns an exception into one line of text by rethrowing it and letting the catch clauses sort it
 * by type.
 */
#include "velmora/native/utils/describeError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "velmora/native/Error.h"

namespace velmora::native::utils {

namespace {

std::string typeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer releases it with free.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

std::string describeError(std::exception_ptr error) {
    // Rethrowing a null pointer is undefined, so null is answered first.
    if (!error) return "exception of unknown type";
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.name() + ": " + e.message();
    } catch (const std::exception& e) {
        // typeid on the reference gives the thrown object's dynamic type.
        return typeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        return "exception of unknown type";
    }
}

}  // namespace velmora::native::utils
