/*
 * Runs assembled shader programs through upload, drawing and reading back, and checks what comes
 * out. The opcode test turns results into pixel colours; the upload tests look at error messages
 * and at linked(), the compiled form that equal bytecode shares. Identity of that pointer shows
 * whether a refused upload left a program alone, whether two programs share a compilation and
 * whether the cache kept or dropped one. The last test feeds mutated and random bytes to the same
 * upload path, where a refusal by the checks or a successful compile are the two accepted
 * outcomes.
 */
#include "velmora/native/display3D/Program3D.h"

#include <gtest/gtest.h>

#include <random>

#include "GpuTestSupport.h"
#include "velmora/native/Error.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/detail/GlProgram.h"
#include "velmora/native/display3D/textures/Texture.h"

namespace {

using namespace gpu_test;

// Each case builds its own fragment program around the lines under test and draws it over the
// whole back buffer. The inputs are constants, so the colour is the same across the quad and one
// pixel stands for the result. The target clamps to 0 to 1, so the -1 that sgn gives for -3 reads
// back as 0, the same as for an input of 0.
TEST(Program3DTest, EveryVersionOneOpcodeComputesItsDocumentedResult) {
    struct Case {
        const char* lines;  // run after "mov ft0, fc2"; the result is ft0
        std::vector<double> fc0, fc1;
        Rgba expected;
    };
    // fc2 = (0, 0, 0, 0.4) presets ft0: three-component results keep its w.
    // fc3 to fc6 are the matrix rows. Colours come back times 255.
    const std::vector<double> A{0.2, 0.4, 0.6, 0.8};
    const Case cases[] = {
        {"mov ft0, fc0", A, {}, {51, 102, 153, 204}},
        {"add ft0, fc0, fc1", A, {0.2, 0.2, 0.2, 0.2}, {102, 153, 204, 255}},
        {"sub ft0, fc0, fc1", {0.6, 0.8, 1, 1}, {0.4, 0.4, 0.2, 0}, {51, 102, 204, 255}},
        {"mul ft0, fc0, fc1", {0.5, 0.5, 0.8, 1}, {0.4, 0.8, 0.5, 0.2}, {51, 102, 102, 51}},
        {"div ft0, fc0, fc1", {0.2, 0.4, 0.1, 0.5}, {1, 0.5, 0.5, 0.625}, {51, 204, 51, 204}},
        {"rcp ft0, fc0", {1, 2, 4, 5}, {}, {255, 128, 64, 51}},
        {"min ft0, fc0, fc1", {0.2, 0.8, 0.4, 1}, {0.6, 0.4, 0.4, 0.2}, {51, 102, 102, 51}},
        {"max ft0, fc0, fc1", {0.2, 0.8, 0.4, 1}, {0.6, 0.4, 0.4, 0.2}, {153, 204, 102, 255}},
        // x - floor(x): -0.4 gives 0.6.
        {"frc ft0, fc0", {1.2, 2.4, -0.4, 3.8}, {}, {51, 102, 153, 204}},
        {"sqt ft0, fc0", {0.04, 0.16, 0.36, 0.64}, {}, {51, 102, 153, 204}},
        {"rsq ft0, fc0", {4, 16, 25, 1}, {}, {128, 64, 51, 255}},
        {"pow ft0, fc0, fc1", {0.5, 0.25, 0.8, 0.2}, {2, 0.5, 1, 0}, {64, 128, 204, 255}},
        // Base 2: 2^0.2, 2^0.4, 2^0.8.
        {"log ft0, fc0",
         {1, 1.148698354997035, 1.319507910772894, 1.741101126592248},
         {},
         {0, 51, 102, 204}},
        {"exp ft0, fc0", {0, -1, -2, -0.321928094887362}, {}, {255, 128, 64, 204}},
        // (3, 0, 4) / 5; w kept.
        {"nrm ft0, fc0", {3, 0, 4, 7}, {}, {153, 0, 204, 102}},
        // sin of asin(0.2), asin(0.4), asin(0.6), asin(0.8).
        {"sin ft0, fc0",
         {0.2013579207903308, 0.4115168460674880, 0.6435011087932844, 0.9272952180016122},
         {},
         {51, 102, 153, 204}},
        {"cos ft0, fc0",
         {1.369438406004566, 1.159279480727409, 0.9272952180016123, 0.6435011087932843},
         {},
         {51, 102, 153, 204}},
        // (0, 0, 1) x (0.4, -0.6, 0) = (0.6, 0.4, 0); w kept.
        {"crs ft0, fc0, fc1", {0, 0, 1, 9}, {0.4, -0.6, 0, 9}, {153, 102, 0, 102}},
        // 0.1 + 0.1 + 0 in every component.
        {"dp3 ft0, fc0, fc1", {0.2, 0.4, 0.6, 9}, {0.5, 0.25, 0, 9}, {51, 51, 51, 51}},
        {"dp4 ft0, fc0, fc1", A, {0.5, 0.25, 0, 0.25}, {102, 102, 102, 102}},
        {"abs ft0, fc0", {-0.2, 0.4, -0.6, -0.8}, {}, {51, 102, 153, 204}},
        {"neg ft0, fc0", {-0.2, -0.4, -0.6, -0.8}, {}, {51, 102, 153, 204}},
        {"sat ft0, fc0", {-0.5, 0.4, 1.5, 0.8}, {}, {0, 102, 255, 204}},
        // Dot products of fc0 = (1, 0.5, 0.25, 1) with the rows fc3, fc4, fc5 (, fc6).
        {"m33 ft0, fc0, fc3", {1, 0.5, 0.25, 1}, {}, {51, 102, 204, 102}},
        {"m44 ft0, fc0, fc3", {1, 0.5, 0.25, 1}, {}, {51, 102, 153, 102}},
        {"m34 ft0, fc0, fc3", {1, 0.5, 0.25, 1}, {}, {51, 102, 153, 102}},
        {"sge ft0, fc0, fc1", A, {0.2, 0.5, 0.6, 0.7}, {255, 0, 255, 255}},
        {"slt ft0, fc0, fc1", A, {0.2, 0.5, 0.6, 0.7}, {0, 255, 0, 0}},
        {"sgn ft0, fc0", {-3, 0, 2, 0.001}, {}, {0, 0, 255, 255}},
        {"seq ft0, fc0, fc1", A, {0.2, 0.5, 0.6, 0.7}, {255, 0, 255, 0}},
        {"sne ft0, fc0, fc1", A, {0.2, 0.5, 0.6, 0.7}, {0, 255, 0, 255}},
        // Discarded below zero: the target keeps its clear colour (0, 0, 0, 0).
        {"kil fc0.x\nmov ft0, fc1", {-0.2, 1, 1, 1}, A, {0, 0, 0, 0}},
        {"kil fc0.x\nmov ft0, fc1", {0, -1, -1, -1}, A, {51, 102, 153, 204}},
        // The right texel of a 2 x 1 texture.
        {"tex ft0, fc0, fs0 <2d,nearest,clamp>", {0.75, 0.5, 0, 0}, {}, {204, 153, 102, 255}},
    };
    auto context = newContext();
    Mesh quad = fullQuad(*context);
    context->setVertexBufferAt(0, quad.vertices, 0, "float2");
    auto texture = context->createTexture(2, 1, "bgra", false);
    auto bitmap = std::make_shared<velmora::native::display::BitmapData>(2, 1, false);
    bitmap->setPixel32(0, 0, 0xFF336699);
    // The texture coordinate 0.75 in the last case falls on the centre of this right texel, whose
    // CC, 99, 66 are the expected 204, 153, 102.
    bitmap->setPixel32(1, 0, 0xFFCC9966);
    texture->uploadFromBitmapData(bitmap);
    context->setTextureAt(0, texture);
    // Set once for the whole loop: the cases write fc0, fc1 and, for the matrix opcodes, the
    // registers from fc3, so fc2 keeps its value.
    context->setProgramConstantsFromVector("fragment", 2, {0, 0, 0, 0.4});
    // Matrix rows from fc3: m33 reads their xyz, m44 and m34 all four components.
    const std::vector<double> m44Rows{0.2, 0, 0, 0, 0, 0.8, 0, 0, 0, 0, 0, 0.6, 0.2, 0.4, 0, 0};
    // With fc0 = (1, 0.5, 0.25, 1) the third row gives 0.8 x 0.25 + 0.4 x 1 = 0.6, which is 153;
    // there is no fourth row, so w stays at the preset 0.4, or 102.
    const std::vector<double> m34Rows{0, 0, 0, 0.2, 0.4, 0, 0, 0, 0, 0, 0.8, 0.4};
    const std::vector<double> m33Rows{0.2, 0, 0, 0, 0, 0.4, 0.8, 0, 0.4, 0.4, 0.8, 0};
    for (const Case& c : cases) {
        const std::string lines = c.lines;
        if (lines.rfind("m44", 0) == 0)
            context->setProgramConstantsFromVector("fragment", 3, m44Rows);
        if (lines.rfind("m34", 0) == 0)
            context->setProgramConstantsFromVector("fragment", 3, m34Rows);
        if (lines.rfind("m33", 0) == 0)
            context->setProgramConstantsFromVector("fragment", 3, m33Rows);
        context->setProgram(
            program(*context, "mov op, va0", "mov ft0, fc2\n" + lines + "\nmov oc, ft0"));
        context->setProgramConstantsFromVector("fragment", 0, c.fc0);
        // An empty fc1 leaves the register as an earlier case set it, which does not matter
        // because those lines do not read it.
        if (!c.fc1.empty()) context->setProgramConstantsFromVector("fragment", 1, c.fc1);
        // The kil case depends on this: its discarded pixels must show the clear colour and not
        // the case drawn before.
        context->clear(0, 0, 0, 0);
        context->drawTriangles(quad.indices);
        EXPECT_TRUE(near(Frame(*context).at(8, 8), c.expected)) << c.lines;
    }
}

// A valid pair is uploaded first and its compiled form remembered. A refused upload must throw
// with the expected words and leave linked() at that form, so the earlier program stays in place.
TEST(Program3DTest, UploadRefusesEmptyInvalidAndUnsupportedBytecodeBeforeGl) {
    struct Case {
        const char* what;
        std::shared_ptr<velmora::native::utils::ByteArray> vertex, fragment;
        const char* message;
    };
    velmora::shaders::ShaderAssembler assembler;
    auto failed = assembler.assemble("fragment", "mov oc, zz0");  // an assembly error
    ASSERT_NE(assembler.error(), "");
    auto garbage = std::make_shared<velmora::native::utils::ByteArray>();
    garbage->writeBytes(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    // Writes v0 and no other varying: the fragment program reading v0 links with it, the case
    // reading v1 must not.
    auto vertex = assemble("vertex", "mov op, va0\nmov v0, va0");
    auto fragment = assemble("fragment", "mov oc, v0");
    const Case cases[] = {
        {"failed assembly", vertex, failed, "Invalid fragment program: the bytecode is empty"},
        {"garbage", garbage, fragment, "Invalid vertex program: the header is not valid"},
        {"version 2", assembler.assemble("vertex", "mov op, va0", 2), fragment,
         "version 2 is not supported"},
        {"swapped", fragment, vertex, "Invalid vertex program: this is a fragment program"},
        {"cube sampler", vertex, assemble("fragment", "tex oc, v0, fs0 <cube>"),
         "cube textures are not supported"},
        {"video sampler", vertex, assemble("fragment", "tex oc, v0, fs0 <video>"),
         "video textures are not supported"},
        {"3d sampler", vertex, assemble("fragment", "tex oc, v0, fs0 <3d>"),
         "3D textures are not supported"},
        {"unwritten varying", vertex, assemble("fragment", "mov oc, v1"),
         "reads v1, which the vertex program never writes"},
        {"no instructions", assemble("vertex", ""), fragment, "never writes the position"},
    };
    auto context = newContext();
    auto program = context->createProgram();
    program->upload(vertex, fragment);
    const auto before = program->linked();
    for (const Case& c : cases) {
        try {
            program->upload(c.vertex, c.fragment);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const velmora::native::Error& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos)
                << c.what << ": " << e.message();
        }
        EXPECT_EQ(program->linked(), before) << c.what;
    }
    EXPECT_THROW(program->upload(nullptr, fragment), velmora::native::TypeError);
}

// The second program is assembled separately from the same text, so sharing must rest on equal
// bytes and not on one ByteArray object. Naming fc1 instead of fc0 is enough for a compiled form
// of its own.
TEST(Program3DTest, IdenticalBytecodePairsShareOneCompiledProgram) {
    auto context = newContext();
    auto vertex = assemble("vertex", "mov op, va0");
    auto a = program(*context, "mov op, va0", "mov oc, fc0");
    auto b = context->createProgram();
    b->upload(vertex, assemble("fragment", "mov oc, fc0"));
    auto c = program(*context, "mov op, va0", "mov oc, fc1");
    EXPECT_EQ(a->linked(), b->linked());
    EXPECT_NE(a->linked(), c->linked());
}

// A disposed program's compiled form waits in the cache for the next upload
// of its pair, but uploads of ever new pairs do not keep every one of them:
// past the cache's sweep size the unheld ones go, the held ones stay.
TEST(Program3DTest, UnheldCompiledProgramsLeaveTheCacheOnceItIsLarge) {
    auto context = newContext();
    auto held = program(*context, "mov op, va0", "mov oc, fc1");
    auto first = program(*context, "mov op, va0", "mov oc, fc0");
    // A weak pointer watches the compiled form without counting as a holder, so it can show both
    // its reuse and its removal.
    const std::weak_ptr<velmora::native::display3D::detail::GlProgram> unheld = first->linked();
    first->dispose();
    auto again = program(*context, "mov op, va0", "mov oc, fc0");
    EXPECT_EQ(again->linked(), unheld.lock());
    again->dispose();
    // Keeping this pointer rules out that a later equal address belongs to a newly compiled
    // program.
    const std::shared_ptr<velmora::native::display3D::detail::GlProgram> heldLinked =
        held->linked();
    // vc0 to vc69 give 70 different pairs, disposed at once so that nothing holds them. The count
    // must exceed the size at which the cache sweeps, or the first pair would still be there
    // below.
    for (int i = 0; i < 70; ++i) {
        auto other = program(*context, "mov op, vc" + std::to_string(i), "mov oc, fc0");
        other->dispose();
    }
    EXPECT_TRUE(unheld.expired());
    EXPECT_EQ(held->linked(), heldLinked);
    // A fresh upload must find the held form in the cache again, so the sweep may not drop its
    // entry while a program uses it.
    auto same = program(*context, "mov op, va0", "mov oc, fc1");
    EXPECT_EQ(same->linked(), heldLinked);
}

// Mutated valid programs and random bytes either fail the checks with
// velmora::native::Error or compile: the driver never sees a program it refuses.
TEST(Program3DTest, RandomBytecodeIsRefusedOrCompilesWithoutACrash) {
    const std::pair<const char*, const char*> bases[] = {
        {"m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n",
         "tex ft1,  v1, fs0 <2d,repeat,dxt5,linear,miplinear> \nmul  oc, ft1,  v0       \n"},
        {"mov vt0, vc[va1.z+3]\nm34 vt1.xyz, va0, vc4\ndp4 op, vt0, vt1\nsge v2, va2, vc[vt0.w]",
         "kil v2.y\nrsq ft2, fc27\ncrs ft3.xyz, ft2, v2\npow ft4, ft3.zyxw, fc1\nmov oc, ft4"},
    };
    // With a fixed seed the standard's generator gives the same numbers on each run, so a failing
    // input can be reproduced.
    std::mt19937 random(20240611);
    auto context = newContext();
    int compiled = 0;
    // Counts a pair that compiles and accepts an Error unless its text speaks of the driver, which
    // would mean that bad bytecode passed the checks. Another exception type leaves the lambda and
    // fails the test.
    auto attempt = [&](const std::vector<std::uint8_t>& vertex,
                       const std::vector<std::uint8_t>& fragment) {
        auto v = std::make_shared<velmora::native::utils::ByteArray>();
        auto f = std::make_shared<velmora::native::utils::ByteArray>();
        v->writeBytes(vertex);
        f->writeBytes(fragment);
        try {
            context->createProgram()->upload(v, f);
            ++compiled;
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(e.message().find("The driver"), std::string::npos) << e.message();
        }
    };
    for (const auto& [vertexText, fragmentText] : bases) {
        const auto vertex = assemble("vertex", vertexText)->bytes();
        const auto fragment = assemble("fragment", fragmentText)->bytes();
        attempt(vertex, fragment);
        for (int i = 0; i < 150; ++i) {
            auto v = vertex;
            auto f = fragment;
            auto& target = (i % 2) ? v : f;
            const int flips = 1 + static_cast<int>(random() % 3);
            for (int k = 0; k < flips; ++k) {
                // Small values keep many fields valid, so that more mutants compile.
                const auto value = (k % 2) ? random() : random() % 8;
                // The offset of 7 steps over the header, so the damage lands in the instructions.
                target[7 + random() % (target.size() - 7)] = static_cast<std::uint8_t>(value);
            }
            attempt(v, f);
        }
    }
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint8_t> bytes(random() % 80);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // Odd rounds get a valid version 1 vertex header so that the random bytes behind it are
        // reached. Of the lengths up to 79, those of 31, 55 and 79 hold whole instructions of 24
        // bytes.
        if (i % 2 && bytes.size() >= 7) {
            bytes[0] = 0xA0, bytes[1] = 1, bytes[2] = bytes[3] = bytes[4] = 0, bytes[5] = 0xA1;
            bytes[6] = 0;
        }
        attempt(bytes, assemble("fragment", "mov oc, fc0")->bytes());
    }
    // Some mutants pass the checks, so the compile path is exercised too.
    EXPECT_GT(compiled, 10);
}

}  // namespace
