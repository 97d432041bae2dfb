// Velmora: the registry of shader programs by name, per GPU layer.
#include "velmora/core/Velmora.h"

#include <string>

#include "velmora/core/RenderSupport.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/Program3D.h"

namespace velmora::core {

// Programs live in the ContextData of this instance's Stage3D, so instances on the same layer
// share them by name. The registry is looked up afresh on each call, since initializeGraphicsAPI
// puts a new, empty one in place whenever a context is set up; before that, access raises a null
// reference error. Registering deletes the old program of that name first, then builds the new one
// and stores it.
ProgramRegistry& Velmora::programs() const {
    ContextData* data = contextData();
    if (!data || !data->programs) throw native::TypeError::nullReference();
    return *data->programs;
}

bool Velmora::hasProgram(std::string_view name) const {
    return programs().contains(name);
}

std::shared_ptr<native::display3D::Program3D> Velmora::getProgram(std::string_view name) const {
    const ProgramRegistry& cache = programs();
    const auto entry = cache.find(name);
    return entry == cache.end() ? nullptr : entry->second;
}

void Velmora::deleteProgram(std::string_view name) {
    ProgramRegistry& cache = programs();
    const auto entry = cache.find(name);
    if (entry == cache.end()) return;
    // Pointers handed out earlier by getProgram now refer to a disposed program.
    entry->second->dispose();
    cache.erase(entry);
}

std::shared_ptr<native::display3D::Program3D> Velmora::registerProgramFromSource(
    std::string_view name, const std::string& vertexShader, const std::string& fragmentShader) {
    // Deleted before assembly, so a failure there leaves the name unregistered.
    deleteProgram(name);
    auto program = RenderSupport::assembleProgram(vertexShader, fragmentShader);
    programs().insert_or_assign(std::string(name), program);
    return program;
}

std::shared_ptr<native::display3D::Program3D> Velmora::registerProgram(
    std::string_view name, const std::shared_ptr<native::utils::ByteArray>& vertexShader,
    const std::shared_ptr<native::utils::ByteArray>& fragmentShader) {
    deleteProgram(name);
    if (!mContext) throw native::TypeError::nullReference();
    auto program = mContext->createProgram();
    try {
        program->upload(vertexShader, fragmentShader);
    } catch (...) {
        // The program is not in the registry yet, so a failed upload has to dispose it here before
        // the error passes on.
        program->dispose();
        throw;
    }
    programs().insert_or_assign(std::string(name), program);
    return program;
}

}  // namespace velmora::core
