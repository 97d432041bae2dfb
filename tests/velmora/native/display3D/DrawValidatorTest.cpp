// The context's checks, without a GPU: resources are plain states, and the
// draw reads a hand-made set of bindings.
#include "velmora/native/display3D/detail/DrawValidator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "velmora/native/Error.h"
#include "velmora/native/display3D/detail/IndexList.h"
#include "velmora/native/geom/Rectangle.h"

namespace {

using velmora::native::display3D::ProgramType;
using velmora::native::display3D::TextureFormat;
using velmora::native::display3D::VertexBufferFormat;
using velmora::native::display3D::detail::DrawValidator;
using velmora::native::display3D::detail::IndexList;
using velmora::native::display3D::detail::ResourceState;

// One quad on the back buffer: six indices over four vertices in va0 and
// va1, a texture at fs0. The program reads va0 and va1 and samples fs0.
struct Bindings {
    // Only the addresses of these two matter: they stand for two different contexts, and their
    // values are never used. A resource belongs to the context whose address it carries as owner.
    int device = 0, otherDevice = 0;
    // The states start out undisposed and owned by the same context, which is also the draw's
    // owner, so ownership alone refuses nothing until a case changes it. The target is not part of
    // the draw until a case points draw.target at it.
    ResourceState vertices{&device, 1}, indexBuffer{&device, 2}, program{&device, 3},
        texture{&device, 4}, target{&device, 5};
    // Holds six indices, which the range cases count against: from index 3, for instance, 3
    // remain.
    IndexList indices{6};
    // Eight slots, one for each of va0 to va7. The empty braces leave every slot without a buffer,
    // and a case assigns {} again to take one away.
    std::array<DrawValidator::Attribute, 8> attributes{};
    std::array<const ResourceState*, 8> textures{};
    // Points at the members above, so a copied Bindings would still read the original's resources.
    // The cases therefore take it by reference, and the loops build it in place.
    DrawValidator::Draw draw;

    // Builds a draw that passes every check, so that a case has to spoil just one thing. The first
    // index, triangle count and target keep their defaults; the expected messages show the first
    // two to be 0 and -1.
    Bindings() {
        // The two triangles share the edge between vertices 1 and 2. The highest index is 3, the
        // last of four vertices, so taking a single vertex away from a buffer is enough to put an
        // index out of range.
        const std::vector<std::uint32_t> quad{0, 1, 2, 1, 3, 2};
        indices.store(quad, 0);
        // Both registers read the same resource state, but each keeps its own vertex count.
        // Disposing the state hits va0 and va1 together, while a count can be shortened for one of
        // them alone.
        attributes[0] = {&vertices, 4};
        attributes[1] = {&vertices, 4};
        textures[0] = &texture;
        draw.owner = &device;
        draw.hasBackBuffer = true;
        draw.indexBuffer = &indexBuffer;
        draw.indices = &indices;
        draw.program = &program;
        draw.uploaded = true;
        // Bit n stands for register n: 0b11 means that va0 and va1 are read. The sampler mask
        // works the same way, so 0b1 means fs0.
        draw.attributesRead = 0b11;
        draw.samplersUsed = 0b1;
        // The draw sees these arrays through a view: cases change the arrays after this
        // constructor has run, and the check has to notice it.
        draw.attributes = attributes;
        draw.textures = textures;
    }
    // Returns the number of indices to draw, or throws when the draw is refused. The refusal cases
    // ignore the result, since they expect never to get one.
    std::int32_t check() { return DrawValidator::checkDraw(draw); }
};

// Runs a table of refusals. Draw cases spoil the bindings and check the whole draw; the later ones
// mostly call a single static check with plain values and leave the bindings unused.
TEST(DrawValidatorTest, EveryRefusalRaisesItsExactError) {
    struct Case {
        const char* what;
        // Has to throw by itself: it both sets up the fault and calls the check.
        std::function<void(Bindings&)> act;
        // The error's name and its full text are both compared exactly, so rewording a message in
        // the validator means changing it here too.
        const char* error;
        const char* message;
    };
    const char* nullReference =
        "Error #1009: Cannot access a property or method of a null object reference.";
    // Many rows sit just past a limit. A matrix takes four registers, so from 125 it would reach
    // 128 while the vertex file ends at 127. With a count of -1 the number of registers comes from
    // the values: 8 values make 2 registers, and from 27 the second one would be 28, past the
    // fragment file's last, 27.
    const Case cases[] = {
        // Draws: target, index buffer, program, range, attributes, samplers.
        {"no back buffer",
         [](Bindings& b) {
             b.draw.hasBackBuffer = false;
             b.check();
         },
         "IllegalOperationError",
         "drawTriangles needs a back buffer: call configureBackBuffer first"},
        {"disposed target texture",
         [](Bindings& b) {
             // Disposing the target is not enough: the draw must also render into it, or the check
             // would never look at it.
             b.target.disposed = true;
             b.draw.target = &b.target;
             b.check();
         },
         "IllegalOperationError", "drawTriangles: the render target texture has been disposed"},
        {"null index buffer",
         [](Bindings& b) {
             // A null index buffer counts as a null argument and gives a TypeError, whereas a
             // missing program below is an IllegalOperationError. The index list itself stays set,
             // so the refusal rests on the resource pointer alone.
             b.draw.indexBuffer = nullptr;
             b.check();
         },
         "TypeError", nullReference},
        {"disposed index buffer",
         [](Bindings& b) {
             b.indexBuffer.disposed = true;
             b.check();
         },
         "IllegalOperationError", "The IndexBuffer3D has been disposed."},
        {"index buffer of another context",
         [](Bindings& b) {
             // The buffer is still undisposed; only its owner now differs from the draw's.
             b.indexBuffer.owner = &b.otherDevice;
             b.check();
         },
         "IllegalOperationError", "The IndexBuffer3D belongs to another Context3D."},
        {"no program",
         [](Bindings& b) {
             b.draw.program = nullptr;
             b.check();
         },
         "IllegalOperationError", "drawTriangles needs a program: call setProgram first"},
        {"disposed program",
         [](Bindings& b) {
             b.program.disposed = true;
             b.check();
         },
         "IllegalOperationError", "The Program3D has been disposed."},
        {"program not uploaded",
         [](Bindings& b) {
             b.draw.uploaded = false;
             b.check();
         },
         "IllegalOperationError", "The Program3D has not been uploaded."},
        {"negative first index",
         [](Bindings& b) {
             // The triangle count keeps its default, which is why the message speaks of -1
             // triangles.
             b.draw.firstIndex = -1;
             b.check();
         },
         "RangeError", "Invalid triangles: first index -1, -1 triangles"},
        {"first index beyond the buffer",
         [](Bindings& b) {
             // A first index of 6, just past the last one, is still accepted when nothing is
             // drawn; 7 is refused even for 0 triangles.
             b.draw.firstIndex = 7;
             b.draw.numTriangles = 0;
             b.check();
         },
         "RangeError", "Invalid triangles: first index 7, 0 triangles"},
        {"triangle count below -1",
         [](Bindings& b) {
             // -1 asks for all remaining triangles, so -2 is the first count with no meaning.
             b.draw.numTriangles = -2;
             b.check();
         },
         "RangeError", "Invalid triangles: first index 0, -2 triangles"},
        {"triangles beyond the indices",
         [](Bindings& b) {
             // Two triangles need 2 * 3 = 6 indices, but from index 3 only 6 - 3 = 3 are left. An
             // explicit count is refused, not cut down to what fits.
             b.draw.firstIndex = 3;
             b.draw.numTriangles = 2;
             b.check();
         },
         "RangeError", "2 triangles from index 3 need 6 indices; the buffer has 3 from there"},
        {"attribute read without a buffer, even for no triangles",
         [](Bindings& b) {
             // A missing buffer is an error whatever the triangle count, unlike a buffer that is
             // too short, which passes when nothing is drawn.
             b.attributes[1] = {};
             b.draw.numTriangles = 0;
             b.check();
         },
         "IllegalOperationError", "The program reads va1, but no vertex buffer is set there"},
        {"disposed vertex buffer",
         [](Bindings& b) {
             // va0 and va1 share this state, so both are now bad; the message must name the lower
             // register.
             b.vertices.disposed = true;
             b.check();
         },
         "IllegalOperationError", "The vertex buffer at va0 has been disposed."},
        {"index beyond the vertices of one buffer",
         [](Bindings& b) {
             // va0 still has four vertices. Three vertices allow indices 0 to 2, so the quad's
             // index 3 fails at va1 alone, which shows that each buffer is held to its own count.
             b.attributes[1].numVertices = 3;
             b.check();
         },
         "RangeError", "Index 3 lies beyond the 3 vertices of the buffer at va1"},
        {"sampler without a texture",
         [](Bindings& b) {
             b.textures[0] = nullptr;
             b.check();
         },
         "IllegalOperationError", "The program samples fs0, but no texture is set there"},
        {"disposed texture",
         [](Bindings& b) {
             b.texture.disposed = true;
             b.check();
         },
         "IllegalOperationError", "The program samples fs0, whose texture has been disposed"},
        {"sampling the render target",
         [](Bindings& b) {
             // The texture is otherwise fine and stays at fs0; it is refused because the same draw
             // would read and write it.
             b.draw.target = &b.texture;
             b.check();
         },
         "IllegalOperationError",
         "The program samples fs0, whose texture is the current render target"},

        // Resources, targets and frames.
        {"disposed resource",
         [](Bindings& b) {
             // The third value marks the state as disposed. The owner matches, so disposal is the
             // only reason left to refuse it.
             DrawValidator::checkOwn({&b.device, 9, true}, &b.device, "Program3D");
         },
         "IllegalOperationError", "The Program3D has been disposed."},
        {"resource of another context",
         [](Bindings& b) {
             // Without a third value the state is not disposed, which leaves the foreign owner as
             // the only fault.
             DrawValidator::checkOwn({&b.otherDevice, 9}, &b.device, "texture");
         },
         "IllegalOperationError", "The texture belongs to another Context3D."},
        {"clear into a disposed texture",
         [](Bindings& b) {
             // The back buffer is reported as present, so the disposed texture alone causes the
             // refusal. The first argument becomes the prefix of the message.
             b.target.disposed = true;
             DrawValidator::checkTarget("clear", true, &b.target);
         },
         "IllegalOperationError", "clear: the render target texture has been disposed"},
        {"present before the back buffer",
         [](Bindings&) { DrawValidator::checkBackBuffer("present", false); },
         "IllegalOperationError", "present needs a back buffer: call configureBackBuffer first"},
        {"back buffer side 0", [](Bindings&) { DrawValidator::checkBackBufferSize(0, 16, 2048); },
         "ArgumentError", "Invalid back buffer size 0 x 16; each side must be 1 to 2048"},
        {"back buffer beyond the maximum",
         [](Bindings&) { DrawValidator::checkBackBufferSize(16, 4097, 4096); }, "ArgumentError",
         "Invalid back buffer size 16 x 4097; each side must be 1 to 4096"},
        {"second surface", [](Bindings&) { DrawValidator::checkRenderSurface(0, 1); },
         "ArgumentError", "A texture has one surface and one colour output: both must be 0"},
        {"scissor with NaN",
         [](Bindings&) {
             // A single NaN is enough to refuse the rectangle, and the message spells it NaN
             // whatever the platform's own formatting would give.
             DrawValidator::checkScissor(velmora::native::geom::Rectangle(0, std::nan(""), 4, 4));
         },
         "ArgumentError", "Invalid scissor rectangle: (x=0, y=NaN, w=4, h=4)"},
        {"scissor whose right edge is NaN",
         [](Bindings&) {
             // Neither field is NaN here, but the right edge is x + width, and -Infinity +
             // Infinity gives NaN. Testing the four fields for NaN would therefore miss this
             // rectangle.
             DrawValidator::checkScissor(
                 velmora::native::geom::Rectangle(-HUGE_VAL, 0, HUGE_VAL, 4));
         },
         "ArgumentError", "Invalid scissor rectangle: (x=-Infinity, y=0, w=Infinity, h=4)"},

        // Registers and constants.
        {"va8", [](Bindings&) { DrawValidator::checkAttributeRegister(8); }, "RangeError",
         "Attribute register va8 does not exist; they are va0 to va7"},
        {"va-1", [](Bindings&) { DrawValidator::checkAttributeRegister(-1); }, "RangeError",
         "Attribute register va-1 does not exist; they are va0 to va7"},
        {"attribute past the vertex",
         [](Bindings&) { DrawValidator::checkAttributeOffset(VertexBufferFormat::FLOAT_2, 3, 4); },
         "RangeError", "A \"float2\" attribute at offset 3 does not fit vertices of 4 values"},
        {"negative attribute offset",
         [](Bindings&) { DrawValidator::checkAttributeOffset(VertexBufferFormat::FLOAT_1, -1, 4); },
         "RangeError", "A \"float1\" attribute at offset -1 does not fit vertices of 4 values"},
        {"fs8", [](Bindings&) { DrawValidator::checkSamplerRegister(8); }, "RangeError",
         "Sampler fs8 does not exist; they are fs0 to fs7"},
        {"constants past the fragment file",
         [](Bindings&) { DrawValidator::constantRegisters(ProgramType::FRAGMENT, 27, -1, 8); },
         "RangeError",
         "Constant registers from 27, 2 of them, do not fit the 28 registers of a fragment "
         "program"},
        {"constants below the file",
         [](Bindings&) { DrawValidator::constantRegisters(ProgramType::VERTEX, -1, 1, 4); },
         "RangeError",
         "Constant registers from -1, 1 of them, do not fit the 128 registers of a vertex program"},
        {"too few constant values",
         [](Bindings&) { DrawValidator::constantRegisters(ProgramType::VERTEX, 0, 1, 2); },
         "RangeError", "The vector holds 2 values; 4 are needed"},
        {"matrix past the vertex file",
         [](Bindings&) { DrawValidator::checkMatrixRegisters(ProgramType::VERTEX, 125); },
         "RangeError",
         "Constant registers 125 to 128 do not fit the 128 registers of a vertex program"},
        {"matrix past the fragment file",
         [](Bindings&) { DrawValidator::checkMatrixRegisters(ProgramType::FRAGMENT, 25); },
         "RangeError",
         "Constant registers 25 to 28 do not fit the 28 registers of a fragment program"},

        // Buffers, textures and uploads.
        {"vertex buffer of no vertices",
         [](Bindings&) { DrawValidator::checkVertexBufferSize(0, 2); }, "ArgumentError",
         "Invalid vertex buffer of 0 vertices with 2 values each"},
        {"65 values per vertex", [](Bindings&) { DrawValidator::checkVertexBufferSize(1, 65); },
         "ArgumentError", "Invalid vertex buffer of 1 vertices with 65 values each"},
        {"vertex buffer above 256 MiB",
         [](Bindings&) { DrawValidator::checkVertexBufferSize(1 << 21, 33); }, "ArgumentError",
         "Invalid vertex buffer of 2097152 vertices with 33 values each"},
        {"index buffer of no indices", [](Bindings&) { DrawValidator::checkIndexBufferSize(0); },
         "ArgumentError", "Invalid index buffer of 0 indices"},
        {"index buffer above 2^26",
         [](Bindings&) { DrawValidator::checkIndexBufferSize((1 << 26) + 1); }, "ArgumentError",
         "Invalid index buffer of 67108865 indices"},
        {"texture side not a power of two",
         [](Bindings&) { DrawValidator::checkTextureSize(12, 4, 2048); }, "ArgumentError",
         "Invalid texture size 12 x 4: each side must be a power of two from 1 to 2048"},
        {"texture beyond the profile",
         [](Bindings&) { DrawValidator::checkTextureSize(4096, 4, 2048); }, "ArgumentError",
         "Invalid texture size 4096 x 4: each side must be a power of two from 1 to 2048"},
        {"streaming levels", [](Bindings&) { DrawValidator::checkStreamingLevels(1); },
         "ArgumentError", "Streaming levels are not supported"},
        {"compressed rectangle texture",
         [](Bindings&) { DrawValidator::checkRectangleTextureFormat("compressed"); },
         "ArgumentError",
         "Invalid rectangle texture format: \"compressed\"; rectangle textures take \"bgra\""},
        {"rectangle texture side 0",
         [](Bindings&) { DrawValidator::checkRectangleTextureSize(5, 0, 4096); }, "ArgumentError",
         "Invalid texture size 5 x 0: each side must be 1 to 4096"},
        {"vertices past the buffer",
         [](Bindings&) { DrawValidator::checkVertexUpload(2, 3, 4, 2, 20); }, "RangeError",
         "Vertices 2 to 4 do not fit a buffer of 4 vertices"},
        {"too few vertex values",
         [](Bindings&) { DrawValidator::checkVertexUpload(0, 1, 4, 4, 3); }, "RangeError",
         "The vector holds 3 values; 4 are needed"},
        {"indices past the buffer", [](Bindings&) { DrawValidator::checkIndexUpload(0, 7, 6, 7); },
         "RangeError", "Indices 0 to 6 do not fit a buffer of 6 indices"},
        {"too few indices", [](Bindings&) { DrawValidator::checkIndexUpload(1, 3, 6, 2); },
         "RangeError", "The vector holds 2 indices; 3 are needed"},
        {"level beyond the chain", [](Bindings&) { DrawValidator::checkMipLevel(4, 4); },
         "RangeError", "The texture has no mipmap level 4; its levels are 0 to 3"},
        {"bitmap smaller than the level",
         [](Bindings&) { DrawValidator::checkBitmapCoversLevel(4, 8, 0, 8, 8); }, "ArgumentError",
         "A bitmap of 4 x 8 is smaller than level 0 of 8 x 8"},
        {"compressed data of another format",
         [](Bindings&) {
             // Both sizes are 8 x 8, so only the formats differ.
             DrawValidator::checkCompressedFits(TextureFormat::COMPRESSED, 8, 8,
                                                TextureFormat::BGRA, 8, 8);
         },
         "ArgumentError",
         "Compressed data of the format \"compressed\" cannot fill a texture of the format "
         "\"bgra\""},
        {"compressed data of another size",
         [](Bindings&) {
             // The formats agree here and the heights too; the width, 8 against 16, is the only
             // mismatch.
             DrawValidator::checkCompressedFits(TextureFormat::BGRA, 8, 8, TextureFormat::BGRA, 16,
                                                8);
         },
         "ArgumentError", "Compressed data of 8 x 8 cannot fill a texture of 16 x 8"},
    };
    for (const Case& c : cases) {
        // Fresh bindings for every case, so a disposed state or an emptied slot cannot leak into
        // the next one.
        Bindings bindings;
        try {
            c.act(bindings);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run. An exception of a type other than Error is not
            // caught here and would end the test.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const velmora::native::Error& e) {
            EXPECT_EQ(e.name(), c.error) << c.what;
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

// The counterpart of the refusals: odd but valid draws that must pass, with the exact count that
// the check returns.
TEST(DrawValidatorTest, AcceptedDrawsGiveTheIndicesToDraw) {
    struct Case {
        const char* what;
        // Only changes the bindings; the loop below makes the check itself, unlike in the refusal
        // table.
        std::function<void(Bindings&)> arrange;
        // Counts indices, not triangles: the quad's two triangles give 6. From index 1 five
        // indices remain, which hold one whole triangle, so the result is 3 and the last two are
        // left out.
        std::int32_t indices;
    };
    const Case cases[] = {
        {"the whole quad", [](Bindings&) {}, 6},
        // -1: every whole triangle from the first index on.
        {"all from index 1", [](Bindings& b) { b.draw.firstIndex = 1; }, 3},
        {"no triangles from the end", [](Bindings& b) { b.draw.firstIndex = 6; }, 0},
        // Nothing is drawn, so no index is held against the vertices.
        {"no triangles with short buffers",
         [](Bindings& b) {
             // One vertex is far too few for index 3, so this passes only because the triangle
             // count of 0 skips the comparison.
             b.attributes[0].numVertices = 1;
             b.draw.numTriangles = 0;
         },
         0},
        // Only what the program reads is checked.
        {"unread registers in any state",
         [](Bindings& b) {
             // va1 and fs0 lose their bindings, and the two masks below drop them as well. Without
             // the masks this would be refused as a missing buffer.
             b.attributes[1] = {};
             b.textures[0] = nullptr;
             b.draw.attributesRead = 0b1;
             b.draw.samplersUsed = 0;
         },
         6},
        {"drawing into a texture that is bound but not sampled",
         [](Bindings& b) {
             // Slot 3 is not in the sampler mask, so binding the render target there does not
             // count as sampling it. The refusal of a sampled target needs the mask's bit, not
             // just the binding.
             b.textures[3] = &b.target;
             b.draw.target = &b.target;
         },
         6},
    };
    for (const Case& c : cases) {
        Bindings bindings;
        c.arrange(bindings);
        // A draw that is wrongly refused throws out of this line and ends the test, so the cases
        // after it would not run.
        EXPECT_EQ(bindings.check(), c.indices) << c.what;
    }
}

}  // namespace
