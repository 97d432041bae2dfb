// Shader bytecode uploaded to a program of a headless GPU context, then one
// draw with it. The input is a vertex program of the length in its first
// two bytes (little-endian), followed by the fragment program. Every
// attribute, constant and sampler register is set, so the draw reaches the
// GPU whenever the upload was accepted.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/IndexBuffer3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/display3D/VertexBuffer3D.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/utils/ByteArray.h"

namespace {

using velmora::native::display3D::Context3D;

constexpr int ATTRIBUTES = 8;
constexpr int SAMPLERS = 8;
constexpr int VALUES_PER_VERTEX = ATTRIBUTES * 4;

// The context and what every draw binds, made once.
struct Scene {
    std::shared_ptr<Context3D> context;
    std::shared_ptr<velmora::native::display3D::VertexBuffer3D> vertices;
    std::shared_ptr<velmora::native::display3D::IndexBuffer3D> indices;
    std::shared_ptr<velmora::native::display3D::textures::Texture> texture;
    // One program object takes the upload of each input in turn, so its state carries over from
    // one run to the next.
    std::shared_ptr<velmora::native::display3D::Program3D> program;
};

// Builds the scene on the first call and hands out the same one afterwards. It is held by a plain
// pointer and not deleted, so no GPU object is torn down by static destructors at exit.
Scene& scene() {
    static Scene* const s = [] {
        auto* made = new Scene;
        made->context = Context3D::create("baseline");
        made->context->configureBackBuffer(16, 16, 0, true, false);
        std::vector<double> data;
        for (int vertex = 0; vertex < 4; ++vertex) {
            // Even vertices get values from 0 down to -0.62 and odd ones from 0 up to 0.93, so the
            // corners differ in every attribute component except the first.
            for (int value = 0; value < VALUES_PER_VERTEX; ++value)
                data.push_back((vertex & 1) != 0 ? value * 0.03 : -value * 0.02);
        }
        made->vertices = made->context->createVertexBuffer(4, VALUES_PER_VERTEX);
        made->vertices->uploadFromVector(data, 0, 4);
        made->indices = made->context->createIndexBuffer(6);
        // Two triangles that share the edge between vertices 1 and 2 make up the quad.
        made->indices->uploadFromVector({0, 1, 2, 1, 3, 2}, 0, 6);
        made->texture = made->context->createTexture(4, 4, "bgra", false);
        made->texture->uploadFromBitmapData(
            std::make_shared<velmora::native::display::BitmapData>(4, 4, true, 0x80FF4020), 0);
        made->program = made->context->createProgram();
        std::vector<double> constants;
        for (int i = 0; i < 128 * 4; ++i)
            constants.push_back(i * 0.25 - 3);
        made->context->setProgramConstantsFromVector("vertex", 0, constants);
        // Shrinking keeps the leading values, so the 28 fragment registers hold the same numbers
        // as the first 28 of the 128 vertex registers.
        constants.resize(28 * 4);
        made->context->setProgramConstantsFromVector("fragment", 0, constants);
        // Attribute i starts at value i * 4 of a vertex; the last one, 7, covers values 28 to 31
        // and so ends exactly at the vertex size of 32.
        for (int i = 0; i < ATTRIBUTES; ++i)
            made->context->setVertexBufferAt(i, made->vertices, i * 4, "float4");
        for (int i = 0; i < SAMPLERS; ++i)
            made->context->setTextureAt(i, made->texture);
        return made;
    }();
    return *s;
}

std::shared_ptr<velmora::native::utils::ByteArray> bytesOf(const std::vector<std::uint8_t>& bytes) {
    auto array = std::make_shared<velmora::native::utils::ByteArray>();
    array->writeBytes(bytes);
    array->setPosition(0);
    return array;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    Scene& s = scene();
    FuzzedDataProvider input(data, size);
    // FuzzedDataProvider takes integers from the end of the data and byte runs from the front.
    const std::size_t vertexLength = input.ConsumeIntegral<std::uint16_t>();
    // A length beyond the remaining bytes is cut to what is left, and the fragment program is then
    // empty.
    const auto vertex = bytesOf(input.ConsumeBytes<std::uint8_t>(vertexLength));
    const auto fragment = bytesOf(input.ConsumeRemainingBytes<std::uint8_t>());
    // After a refused upload the run ends before anything is bound or drawn.
    if (fuzz::refused([&] { s.program->upload(vertex, fragment); })) return 0;
    // The result is ignored because a refused draw must still reach the unbinding below.
    fuzz::refused([&] {
        s.context->setProgram(s.program);
        s.context->clear();
        s.context->drawTriangles(s.indices);
    });
    // The context outlives this input, so the program is unbound before the next input uploads
    // into it.
    s.context->setProgram(nullptr);
    return 0;
}
