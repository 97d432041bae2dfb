// Assembling both programs straight onto a GPU context.
#include <gtest/gtest.h>

#include "velmora/native/Error.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/GpuTestSupport.h"
#include "velmora/shaders/ShaderAssembler.h"

namespace {

using velmora::shaders::ShaderAssembler;

TEST(ShaderAssemblerAssemble2Test, UploadedProgramDraws) {
    auto context = gpu_test::newContext(8, 8);
    ShaderAssembler assembler;
    auto program = assembler.assemble2(context, 1, "mov op, va0", "mov oc, fc0");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(assembler.error(), "");

    context->clear(0, 0, 0, 1);
    auto quad = gpu_test::mesh(*context, {-1, 1, 1, 1, -1, -1, 1, -1}, 2, {0, 1, 2, 1, 3, 2});
    context->setProgram(program);
    context->setProgramConstantsFromVector("fragment", 0, {1, 0, 0, 1});
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");
    context->drawTriangles(quad.indices);
    gpu_test::Frame frame(*context);
    EXPECT_TRUE(gpu_test::near(frame.at(4, 4), {255, 0, 0, 255}));
}

TEST(ShaderAssemblerAssemble2Test, FaultyVertexTextReachesTheUploadCheckWithTheErrorCleared) {
    auto context = gpu_test::newContext(8, 8);
    ShaderAssembler assembler;
    // The second assembly succeeds, so the error text is empty again; the
    // empty vertex buffer is refused by the context, not passed on silently.
    EXPECT_THROW(assembler.assemble2(context, 1, "mov op, va99", "mov oc, fc0"),
                 velmora::native::Error);
    EXPECT_EQ(assembler.error(), "");
}

TEST(ShaderAssemblerAssemble2Test, NullContextFailsAfterBothAssemblies) {
    ShaderAssembler assembler;
    try {
        assembler.assemble2(nullptr, 1, "mov op, va0", "mov oc, fc0");
        FAIL() << "expected the null-reference error";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), velmora::native::TypeError::NULL_REFERENCE_ID);
    }
    // The fragment program was assembled before the context was touched.
    ASSERT_NE(assembler.bytecode(), nullptr);
    EXPECT_EQ(assembler.bytecode()->at(6), 1);  // header: fragment program type
}

}  // namespace
