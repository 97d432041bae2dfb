/*
 * Builds the GLSL text for a vertex and fragment program by joining strings, one statement per
 * instruction. The translate function first compares the varyings of the two programs, then writes
 * the vertex shader and after it the fragment shader, with a Writer for each body. Both Writers
 * append to the same sampler list in the result, and a position in that list is the number in the
 * uniform's name. The fragment body is therefore generated before the sampler declarations that
 * precede it in the finished text.
 */
#include "velmora/native/display3D/detail/ShaderTranslator.h"

#include "velmora/native/Error.h"
#include "velmora/native/display3D/ShaderFormat.h"

namespace velmora::native::display3D::detail {

namespace {

using F = ShaderFormat;
using Program = ShaderDecoder::Program;
using Instruction = ShaderDecoder::Instruction;

// Component numbers 0 to 3 index this string, for write masks, swizzles and the component of an
// index register alike.
const char* const COMPONENTS = "xyzw";

// Bit 0 stands for x and bit 3 for w, so mask 5 gives "xz". The letters come out in xyzw order,
// and an empty mask gives an empty string.
std::string maskText(std::uint32_t mask) {
    std::string text;
    for (int c = 0; c < 4; ++c) {
        if (mask & (1u << c)) text += COMPONENTS[c];
    }
    return text;
}

// The lowest field picks the first letter: fields 2, 1, 0, 3 give "zyxw". There are four letters
// whatever the value, so a swizzled operand stays a vec4.
std::string swizzleText(std::uint32_t swizzle) {
    std::string text(4, 'x');
    for (int k = 0; k < 4; ++k)
        text[k] = COMPONENTS[(swizzle >> (F::SWIZZLE_BITS * k)) & 3];
    return text;
}

class Writer {
public:
    // Keeps a reference and a pointer, not copies, so the program and the list must outlive the
    // Writer.
    Writer(const Program& program, std::vector<ShaderTranslator::SamplerBinding>* samplers)
        : mProgram(program), mSamplers(samplers) {}

    // The unit of a sampler register read with these options, added on first use.
    std::size_t samplerUnit(const ShaderDecoder::Sampler& s) const {
        // The bias is left out of the comparison because it is written into the texture call
        // itself. Two reads that differ only in bias share one unit.
        for (std::size_t k = 0; k < mSamplers->size(); ++k) {
            const auto& b = (*mSamplers)[k];
            if (b.index == s.index && b.wrap == s.wrap && b.mipmap == s.mipmap &&
                b.filter == s.filter) {
                return k;
            }
        }
        // Tested only after the search fails, so a full list still serves the combinations it
        // holds. The sixteenth distinct one is accepted and the seventeenth throws.
        if (mSamplers->size() == ShaderTranslator::MAX_SAMPLER_BINDINGS) {
            throw Error("Invalid fragment program: it samples with more than " +
                        std::to_string(ShaderTranslator::MAX_SAMPLER_BINDINGS) +
                        " combinations of sampler and options");
        }
        // Appending keeps earlier positions unchanged, which matters because their numbers are
        // already part of generated text.
        mSamplers->push_back({s.index, s.wrap, s.mipmap, s.filter});
        return mSamplers->size() - 1;
    }

    // The register's name as a GLSL expression of one vec4, without swizzle.
    std::string registerRef(std::uint32_t type, std::uint32_t index) const {
        // The file's name depends on the program kind, and the type must be one that the decoder
        // accepted. Constants are elements of a uniform array, while other registers are separate
        // variables such as vt3, so these names must match the declarations that translate writes.
        const F::RegisterFile* file = F::findRegisterFile(type, mProgram.fragment);
        if (type == F::REGTYPE_CONSTANT) {
            return std::string(file->name) + "[" + std::to_string(index) + "]";
        }
        return file->name + std::to_string(index);
    }

    // Source operand, `row` registers past its own (matrix rows), swizzled.
    std::string source(const ShaderDecoder::Source& s, std::uint32_t row = 0) const {
        std::string reg;
        if (s.relative) {
            const F::RegisterFile* file = F::findRegisterFile(s.type, mProgram.fragment);
            // This is the highest index the outer clamp allows. The row is added before that
            // clamp: offset 4 and row 1 with an index value of 10 read register 15, and rows past
            // the end all read the last register.
            const std::uint32_t last = file->range1;
            // Out-of-range addresses read the nearest register of the file. The
            // index is bounded before it becomes an int, whose conversion is
            // undefined beyond the int range; the bound lies far enough outside
            // the file that no offset brings an address back into it.
            reg = std::string(file->name) + "[clamp(int(clamp(" +
                  registerRef(s.indexType, s.index) + "." + COMPONENTS[s.indexComponent] +
                  ", -512.0, 512.0)) + " + std::to_string(s.offset + row) + ", 0, " +
                  std::to_string(last) + ")]";
        } else {
            reg = registerRef(s.type, s.index + row);
        }
        return reg + "." + swizzleText(s.swizzle);
    }

    // The vec4 result of one instruction; `mask` drops the components that
    // the opcode does not produce.
    std::string expression(const Instruction& in, std::uint32_t& mask) const {
        // Operands are already swizzled vec4 text. For an opcode without a second source, b is
        // empty and must not be used.
        const std::string a = source(in.source1);
        const std::string b = in.hasSource2 ? source(in.source2) : std::string();
        // One dot product per matrix row, with row k taken k registers after the second source.
        // The part suffix follows the swizzle, so ".xyz" limits both sides to their first three
        // swizzled components.
        auto rows = [&](std::uint32_t count, const char* part) {
            std::string dots;
            for (std::uint32_t k = 0; k < count; ++k) {
                if (k) dots += ", ";
                dots += "dot(" + a + part + ", " + source(in.source2, k) + part + ")";
            }
            return dots;
        };
        switch (in.opcode) {
            case F::OPCODE_MOV:
                return a;
            case F::OPCODE_ADD:
                return a + " + " + b;
            case F::OPCODE_SUB:
                return a + " - " + b;
            case F::OPCODE_MUL:
                return a + " * " + b;
            case F::OPCODE_DIV:
                return a + " / " + b;
            case F::OPCODE_RCP:
                return "1.0 / " + a;
            case F::OPCODE_MIN:
                return "min(" + a + ", " + b + ")";
            case F::OPCODE_MAX:
                return "max(" + a + ", " + b + ")";
            case F::OPCODE_FRC:
                return "fract(" + a + ")";
            case F::OPCODE_SQT:
                return "sqrt(" + a + ")";
            case F::OPCODE_RSQ:
                return "inversesqrt(" + a + ")";
            case F::OPCODE_POW:
                return "pow(" + a + ", " + b + ")";
            case F::OPCODE_LOG:
                return "log2(" + a + ")";
            case F::OPCODE_EXP:
                return "exp2(" + a + ")";
            case F::OPCODE_NRM:
                // The fourth component of the vec4 is only filler. Clearing bit 3 turns mask 15
                // into 7, so the destination keeps its old w.
                mask &= 7;
                return "vec4(normalize(" + a + ".xyz), 0.0)";
            case F::OPCODE_SIN:
                return "sin(" + a + ")";
            case F::OPCODE_COS:
                return "cos(" + a + ")";
            case F::OPCODE_CRS:
                mask &= 7;
                return "vec4(cross(" + a + ".xyz, " + b + ".xyz), 0.0)";
            // A vec4 built from one scalar repeats it, so each component in the write mask
            // receives the dot product.
            case F::OPCODE_DP3:
                return "vec4(dot(" + a + ".xyz, " + b + ".xyz))";
            case F::OPCODE_DP4:
                return "vec4(dot(" + a + ", " + b + "))";
            case F::OPCODE_ABS:
                return "abs(" + a + ")";
            case F::OPCODE_NEG:
                return "-(" + a + ")";
            case F::OPCODE_SAT:
                return "clamp(" + a + ", 0.0, 1.0)";
            case F::OPCODE_M33:
                mask &= 7;
                return "vec4(" + rows(3, ".xyz") + ", 0.0)";
            case F::OPCODE_M44:
                return "vec4(" + rows(4, "") + ")";
            case F::OPCODE_M34:
                mask &= 7;
                return "vec4(" + rows(3, "") + ", 0.0)";
            case F::OPCODE_TEX: {
                // Asking for the unit also records the binding, so generating this text has an
                // effect on the shared sampler list.
                std::string call =
                    "texture(s" + std::to_string(samplerUnit(in.sampler)) + ", " + a + ".xy";
                // The division is left to GLSL: a bias of -4 is written as "-4.0 / 8.0", half a
                // level towards the larger image.
                if (in.sampler.bias != 0) {
                    call += ", " + std::to_string(in.sampler.bias) + ".0 / 8.0";
                }
                return call + ")";
            }
            case F::OPCODE_SGE:
                // Converting a bvec4 to vec4 gives 1.0 for true and 0.0 for false, separately in
                // each component.
                return "vec4(greaterThanEqual(" + a + ", " + b + "))";
            case F::OPCODE_SLT:
                return "vec4(lessThan(" + a + ", " + b + "))";
            case F::OPCODE_SGN:
                return "sign(" + a + ")";
            case F::OPCODE_SEQ:
                return "vec4(equal(" + a + ", " + b + "))";
            case F::OPCODE_SNE:
                return "vec4(notEqual(" + a + ", " + b + "))";
            default:
                // The kil opcode would land here too, as it yields no value; body handles it
                // before calling expression.
                throw Error("Shader translation met an unchecked opcode");
        }
    }

    std::string body() const {
        std::string text;
        for (const Instruction& in : mProgram.instructions) {
            // Has no destination. One negative component of the swizzled source is enough to drop
            // the fragment, while zero keeps it.
            if (in.opcode == F::OPCODE_KIL) {
                text += "    if (any(lessThan(" + source(in.source1) + ", vec4(0.0)))) discard;\n";
                continue;
            }
            std::uint32_t mask = in.destination.mask;
            const std::string value = expression(in, mask);
            // Happens when the mask named only w and the opcode produces just xyz; an assignment
            // without components would not compile.
            if (mask == 0) continue;
            const std::string components = maskText(mask);
            // The full result goes into r before the register changes, and r gives any expression
            // something to select components from. Mask 5 ends in ".xz = r.xz". The braces let the
            // next instruction declare its own r.
            text += "    { vec4 r = " + value + "; " +
                    registerRef(in.destination.type, in.destination.index) + "." + components +
                    " = r." + components + "; }\n";
        }
        return text;
    }

private:
    const Program& mProgram;
    std::vector<ShaderTranslator::SamplerBinding>* mSamplers;
};

// The version directive has to be the first line. GLSL ES has no default float precision in
// fragment shaders, so it is stated here for both.
const char* const PRELUDE =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n";

// Starting at zero gives a defined value to a register, or to single components, read before being
// written.
std::string locals(const char* name, std::uint32_t count) {
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i) {
        text += "    vec4 " + std::string(name) + std::to_string(i) + " = vec4(0.0);\n";
    }
    return text;
}

// GLSL does not allow an array of size zero, so a program without constants gets no declaration.
std::string constants(const char* name, std::uint32_t count) {
    if (count == 0) return std::string();
    return "uniform vec4 " + std::string(name) + "[" + std::to_string(count) + "];\n";
}

}  // namespace

ShaderTranslator::Glsl ShaderTranslator::translate(const Program& vertex, const Program& fragment) {
    // Keeps the varyings that are read but not written: read bits 101 and written bits 001 leave
    // 100, so the loop below reports v2.
    const std::uint32_t unwritten = fragment.varyingsRead & ~vertex.varyingsWritten;
    if (unwritten != 0) {
        std::uint32_t index = 0;
        while ((unwritten & (1u << index)) == 0)
            ++index;
        throw Error("Invalid program pair: the fragment program reads v" + std::to_string(index) +
                    ", which the vertex program never writes");
    }
    Glsl glsl;
    std::string& v = glsl.vertex;
    v = PRELUDE;
    for (std::uint32_t i = 0; i < F::ATTRIBUTES; ++i) {
        if (vertex.attributesRead & (1u << i)) {
            v += "layout(location = " + std::to_string(i) + ") in vec4 va" + std::to_string(i) +
                 ";\n";
        }
    }
    v += constants("vc", vertex.constantsUsed);
    for (std::uint32_t i = 0; i < F::VARYINGS; ++i) {
        if (vertex.varyingsWritten & (1u << i)) v += "out vec4 v" + std::to_string(i) + ";\n";
    }
    v += "void main() {\n";
    // Instructions write varyings to the vi locals, which are copied to the outputs after the
    // body. Components that the program leaves unwritten arrive as 0.0.
    v += locals("vt", F::TEMPORARIES) + locals("vo", 1) + locals("vi", F::VARYINGS);
    v += Writer(vertex, &glsl.samplers).body();
    for (std::uint32_t i = 0; i < F::VARYINGS; ++i) {
        if (vertex.varyingsWritten & (1u << i)) {
            v += "    v" + std::to_string(i) + " = vi" + std::to_string(i) + ";\n";
        }
    }
    // Row 0 of every target is its top and clip z runs from 0 to w.
    v += "    gl_Position = vec4(vo0.x, -vo0.y, 2.0 * vo0.z - vo0.w, vo0.w);\n}\n";

    std::string& f = glsl.fragment;
    f = PRELUDE;
    for (std::uint32_t i = 0; i < F::VARYINGS; ++i) {
        if (fragment.varyingsRead & (1u << i)) f += "in vec4 v" + std::to_string(i) + ";\n";
    }
    f += constants("fc", fragment.constantsUsed);
    // Must run before the loop below, since translating the body is what fills the sampler list.
    const std::string body = Writer(fragment, &glsl.samplers).body();
    for (std::size_t k = 0; k < glsl.samplers.size(); ++k) {
        f += "uniform sampler2D s" + std::to_string(k) + ";\n";
    }
    f += "layout(location = 0) out vec4 color;\nvoid main() {\n";
    f += locals("ft", F::TEMPORARIES) + locals("fo", 1);
    for (std::uint32_t i = 0; i < F::VARYINGS; ++i) {
        f += "    vec4 vi" + std::to_string(i) + " = " +
             ((fragment.varyingsRead & (1u << i)) ? "v" + std::to_string(i) : "vec4(0.0)") + ";\n";
    }
    f += body;
    f += "    color = fo0;\n}\n";
    return glsl;
}

}  // namespace velmora::native::display3D::detail
