/*
 * Checks one bytecode program and turns it into decoded instructions, plus a summary of the
 * attributes, varyings, constants and samplers that they use. The header and the length are
 * checked first; then each instruction goes through the operand readers, and what they accept is
 * added to the summary. They share a Checker, which reads the bytes and words the refusals. A
 * refusal throws, so the caller gets a complete Program or none. The byte readers check no bounds,
 * so the length checks must stay ahead of the instruction loop.
 */
#include "velmora/native/display3D/detail/ShaderDecoder.h"

#include <string>

#include "velmora/native/Error.h"
#include "velmora/native/Number.h"
#include "velmora/native/display3D/ShaderFormat.h"

namespace velmora::native::display3D::detail {

namespace {

using F = ShaderFormat;

// Carries the bytes, the kind of program and the instruction being read, so that a refusal deep
// inside an operand reader can say where it happened. It only views the bytes; they must outlive
// it.
class Checker {
public:
    Checker(std::span<const std::uint8_t> bytes, bool fragment)
        : mBytes(bytes), mFragment(fragment) {}

    // The instruction part appears only between enter calls with an index of 0 or more, as in
    // "Invalid fragment program: instruction 3 (kil): ...". Header failures and whole-program
    // failures go without it.
    [[noreturn]] void refuse(const std::string& what) const {
        std::string message = mFragment ? "Invalid fragment program: " : "Invalid vertex program: ";
        if (mInstruction >= 0) {
            message += "instruction " + std::to_string(mInstruction) + " (" + mOpcodeName + "): ";
        }
        throw Error(message + what);
    }

    // The offset must lie within the bytes, as the span does not check it. The wider readers take
    // the lowest byte first: 0x34 0x12 reads as 0x1234.
    std::uint32_t u8(std::size_t at) const { return mBytes[at]; }
    std::uint32_t u16(std::size_t at) const { return mBytes[at] | (mBytes[at + 1] << 8); }
    std::uint32_t u32(std::size_t at) const {
        // The top byte is widened to unsigned before the shift; as a plain int, a value of 128 or
        // more would run into the sign bit.
        return mBytes[at] | (mBytes[at + 1] << 8) | (mBytes[at + 2] << 16) |
               (static_cast<std::uint32_t>(mBytes[at + 3]) << 24);
    }
    bool zero(std::size_t at, std::size_t count) const {
        for (std::size_t i = 0; i < count; ++i) {
            if (mBytes[at + i] != 0) return false;
        }
        return true;
    }

    // Instructions count from 0. An index of -1 means that no instruction is being read.
    void enter(int instruction, const char* opcodeName) {
        mInstruction = instruction;
        mOpcodeName = opcodeName;
    }

    bool fragment() const { return mFragment; }

    // The register file of a type in this kind of program, or a refusal.
    const F::RegisterFile& file(std::uint32_t type, const char* role) const {
        const F::RegisterFile* found = F::findRegisterFile(type, mFragment);
        if (found == nullptr) {
            refuse(std::string(role) + " has register type " + std::to_string(type) + ", which " +
                   (mFragment ? "fragment" : "vertex") + " programs do not have");
        }
        return *found;
    }

private:
    std::span<const std::uint8_t> mBytes;
    bool mFragment;
    int mInstruction = -1;
    std::string mOpcodeName;
};

std::string registerName(const F::RegisterFile& file, std::uint32_t index) {
    return std::string(file.name) + std::to_string(index);
}

// The bound range1 is the last valid index, not a count: with a last register of 127, four rows
// from 124 pass and four from 125 are refused. `rows` must be at least 1, because 0 rows at index
// 0 would wrap around.
void checkIndex(const Checker& c, const F::RegisterFile& file, std::uint32_t index,
                std::uint32_t rows, const char* role) {
    // The matrix opcodes read `rows` consecutive registers from index on.
    if (index + rows - 1 > file.range1) {
        c.refuse(std::string(role) + " " + registerName(file, index) +
                 (rows > 1 ? " (with the " + std::to_string(rows - 1) + " registers after it)"
                           : std::string()) +
                 " is beyond the last register " + registerName(file, file.range1));
    }
}

ShaderDecoder::Destination readDestination(const Checker& c, std::size_t at) {
    ShaderDecoder::Destination d;
    d.index = c.u16(at + F::DEST_INDEX_OFFSET);
    d.mask = c.u8(at + F::DEST_MASK_OFFSET);
    d.type = c.u8(at + F::DEST_TYPE_OFFSET);
    // Refused ahead of the file lookup so that depth gets a message of its own.
    if (d.type == F::REGTYPE_DEPTH) c.refuse("the depth output is not supported");
    const F::RegisterFile& file = c.file(d.type, "the destination");
    if ((file.flags & F::REG_WRITE) == 0) {
        c.refuse(std::string("the destination ") + file.name + " (" + file.longName +
                 ") cannot be written");
    }
    checkIndex(c, file, d.index, 1, "the destination");
    // A mask of 0 would write no component at all, so it is refused along with masks that set bits
    // beyond the four components.
    if (d.mask == 0 || d.mask > F::MASK_ALL) {
        c.refuse("the write mask " + std::to_string(d.mask) + " is not between 1 and 15");
    }
    return d;
}

// `rows` is how many consecutive registers the operand covers, and `role` names the operand in
// refusals. The checks run from the register file to the addressing mode, then to the fields which
// that mode uses.
ShaderDecoder::Source readSource(const Checker& c, std::size_t at, std::uint32_t rows,
                                 const char* role) {
    ShaderDecoder::Source s;
    s.index = c.u16(at + F::SOURCE_INDEX_OFFSET);
    s.offset = c.u8(at + F::SOURCE_OFFSET_OFFSET);
    s.swizzle = c.u8(at + F::SOURCE_SWIZZLE_OFFSET);
    s.type = c.u8(at + F::SOURCE_TYPE_OFFSET);
    s.indexType = c.u8(at + F::SOURCE_INDEX_TYPE_OFFSET);
    s.indexComponent = c.u8(at + F::SOURCE_INDEX_SELECT_OFFSET);
    const std::uint32_t mode = c.u8(at + F::SOURCE_MODE_OFFSET);
    if (s.type == F::REGTYPE_SAMPLER) {
        c.refuse(std::string(role) + " is a sampler, which only tex reads, as its third operand");
    }
    const F::RegisterFile& file = c.file(s.type, role);
    if ((file.flags & F::REG_READ) == 0) {
        c.refuse(std::string(role) + " " + file.name + " (" + file.longName + ") cannot be read");
    }
    if (mode == F::MODE_DIRECT) {
        // A direct operand has no use for these fields, so a value in them is refused rather than
        // silently ignored.
        if (s.offset != 0 || s.indexType != 0 || s.indexComponent != 0) {
            c.refuse(std::string(role) + " is direct but carries relative-addressing fields");
        }
        checkIndex(c, file, s.index, rows, role);
        return s;
    }
    if (mode != F::MODE_RELATIVE) {
        c.refuse(std::string(role) + " has the unknown addressing mode " + std::to_string(mode));
    }
    // From here on s.index is a register of the index file, not a constant. Which constant is read
    // depends on that register's value at run time, so `rows` cannot be checked here and noteRead
    // counts the whole constant file instead.
    s.relative = true;
    if (s.type != F::REGTYPE_CONSTANT) {
        c.refuse(std::string(role) + ": only constants can be addressed relatively");
    }
    if (s.indexComponent > F::COMPONENT_W) {
        c.refuse(std::string(role) + " selects the index component " +
                 std::to_string(s.indexComponent) + ", not one of x, y, z, w");
    }
    const F::RegisterFile& indexFile = c.file(s.indexType, "the index register");
    // Samplers are ruled out by type, whatever their file's read flag says, since they hold no
    // value to index with.
    if ((indexFile.flags & F::REG_READ) == 0 || s.indexType == F::REGTYPE_SAMPLER) {
        c.refuse(std::string("the index register file ") + indexFile.name + " cannot be read");
    }
    checkIndex(c, indexFile, s.index, 1, "the index register");
    return s;
}

// Reads the field that stands in the second source's place in a texture instruction. The format,
// dimension and special bits are checked but not kept; the result carries the index, bias, wrap,
// mipmap and filter.
ShaderDecoder::Sampler readSampler(const Checker& c, std::size_t at) {
    ShaderDecoder::Sampler s;
    s.index = c.u16(at + F::SAMPLER_INDEX_OFFSET);
    // The bias byte is signed: 0xF0 becomes -16.
    s.bias = static_cast<std::int8_t>(c.u8(at + F::SAMPLER_BIAS_OFFSET));
    const std::uint32_t word = c.u32(at + F::SAMPLER_WORD_OFFSET);
    if (c.u8(at + F::SAMPLER_RESERVED_OFFSET) != 0 || (word & 0xFF) != F::SAMPLER_WORD_DEFAULT) {
        c.refuse("the sampler field is malformed");
    }
    if (s.index >= F::SAMPLERS) {
        c.refuse("the sampler fs" + std::to_string(s.index) + " is beyond the last sampler fs" +
                 std::to_string(F::SAMPLERS - 1));
    }
    const std::uint32_t format = F::samplerField(word, F::SAMPLER_TYPE_SHIFT);
    const std::uint32_t dimension = F::samplerField(word, F::SAMPLER_DIM_SHIFT);
    const std::uint32_t special = F::samplerField(word, F::SAMPLER_SPECIAL_SHIFT);
    s.wrap = F::samplerField(word, F::SAMPLER_REPEAT_SHIFT);
    s.mipmap = F::samplerField(word, F::SAMPLER_MIPMAP_SHIFT);
    s.filter = F::samplerField(word, F::SAMPLER_FILTER_SHIFT);
    // These three values are known to the format and would pass the range check below, so they
    // have to be refused by name.
    if (format == F::FORMAT_VIDEO) c.refuse("video textures are not supported");
    if (dimension == F::DIMENSION_CUBE) c.refuse("cube textures are not supported");
    if (dimension == F::DIMENSION_3D) c.refuse("3D textures are not supported");
    const std::uint32_t allSpecial =
        F::SPECIAL_CENTROID | F::SPECIAL_SINGLE | F::SPECIAL_IGNORESAMPLER;
    // The special options are flags that may be combined, so they are tested against a mask; the
    // other fields are single values compared with the largest known one.
    if (format > F::FORMAT_VIDEO || dimension > F::DIMENSION_3D || (special & ~allSpecial) != 0 ||
        s.wrap > F::WRAP_REPEAT_U_CLAMP_V || s.mipmap > F::MIPMAP_LINEAR ||
        s.filter > F::FILTER_ANISOTROPIC16X) {
        c.refuse("the sampler word 0x" + toHexString(word) + " holds an unknown option");
    }
    return s;
}

// Bits index .. index + rows - 1.
std::uint32_t bitRange(std::uint32_t index, std::uint32_t rows) {
    // For index 2 and 3 rows: (8 - 1) << 2 = 28, which is bits 2, 3 and 4.
    return ((1u << rows) - 1) << index;
}

// Adds one accepted source to the program's summary. Attributes and varyings are kept as bit
// masks, constants as a count from register 0 up to the highest one needed. Call it only after
// readSource, which has checked the index.
void noteRead(ShaderDecoder::Program& p, const ShaderDecoder::Source& s, std::uint32_t rows) {
    switch (s.type) {
        case F::REGTYPE_ATTRIBUTE:
            p.attributesRead |= bitRange(s.index, rows);
            break;
        case F::REGTYPE_VARYING:
            p.varyingsRead |= bitRange(s.index, rows);
            break;
        case F::REGTYPE_CONSTANT: {
            const std::uint32_t size = p.fragment ? F::FRAGMENT_CONSTANTS : F::VERTEX_CONSTANTS;
            // A direct matrix at constant 4 with 4 rows needs 8 constants. A relative read may
            // reach any of them, so it claims the full file.
            const std::uint32_t needed = s.relative ? size : s.index + rows;
            if (needed > p.constantsUsed) p.constantsUsed = needed;
            break;
        }
        default:
            break;
    }
    // A relative source also reads its index register, a single one whatever the rows, which the
    // switch on s.type does not record.
    if (s.relative && s.indexType == F::REGTYPE_ATTRIBUTE) p.attributesRead |= 1u << s.index;
    if (s.relative && s.indexType == F::REGTYPE_VARYING) p.varyingsRead |= 1u << s.index;
    if (s.relative && s.indexType == F::REGTYPE_CONSTANT) {
        const std::uint32_t size = p.fragment ? F::FRAGMENT_CONSTANTS : F::VERTEX_CONSTANTS;
        p.constantsUsed = size;
    }
}

}  // namespace

// How many consecutive registers the second source covers. 0 marks an opcode that is not a matrix
// one; decode then reads a single register.
std::uint32_t ShaderDecoder::matrixRows(std::uint32_t opcode) {
    switch (opcode) {
        case F::OPCODE_M33:
        case F::OPCODE_M34:
            return 3;
        case F::OPCODE_M44:
            return 4;
        default:
            return 0;
    }
}

ShaderDecoder::Program ShaderDecoder::decode(std::span<const std::uint8_t> bytes, bool fragment) {
    Checker c(bytes, fragment);
    if (bytes.empty()) c.refuse("the bytecode is empty (did the assembly fail?)");
    // Must precede every header read below, as they index the bytes unchecked.
    if (bytes.size() < F::HEADER_SIZE) c.refuse("the bytecode is shorter than its header");
    if (c.u8(0) != F::MAGIC || c.u8(5) != F::TYPE_TAG) c.refuse("the header is not valid");
    const std::uint32_t version = c.u32(F::VERSION_OFFSET);
    if (version != 1) {
        c.refuse("version " + std::to_string(version) + " is not supported; only version 1 is");
    }
    const std::uint32_t type = c.u8(F::PROGRAM_TYPE_OFFSET);
    if (type != F::PROGRAM_VERTEX && type != F::PROGRAM_FRAGMENT) {
        c.refuse("the program type " + std::to_string(type) + " is unknown");
    }
    if ((type == F::PROGRAM_FRAGMENT) != fragment) {
        c.refuse(fragment ? "this is a vertex program" : "this is a fragment program");
    }
    const std::size_t body = bytes.size() - F::HEADER_SIZE;
    // With 55 bytes the body is 48, two instructions; 60 bytes leave 53 and are refused. Whole
    // tokens are what keeps the reads in the loop within the bytes.
    if (body % F::TOKEN_SIZE != 0) {
        c.refuse("the length " + std::to_string(bytes.size()) +
                 " is not the header's 7 bytes plus 24 bytes per instruction");
    }
    const std::size_t count = body / F::TOKEN_SIZE;
    // Limits the count before it sizes the reservation below.
    if (count > F::MAX_OPCODES) c.refuse("it has more than 2048 instructions");

    Program p;
    p.fragment = fragment;
    p.instructions.reserve(count);
    bool outputWritten = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = F::HEADER_SIZE + i * F::TOKEN_SIZE;
        Instruction in;
        in.opcode = c.u32(at + F::TOKEN_OPCODE_OFFSET);
        const F::Opcode* op = F::findOpcode(in.opcode);
        // Entered before the null check, so that an unknown opcode is still reported with its
        // instruction number, under the name "?".
        c.enter(static_cast<int>(i), op ? op->name : "?");
        if (op == nullptr) c.refuse("the opcode 0x" + toHexString(in.opcode) + " is unknown");
        if ((op->flags & F::OP_VERSION2) != 0) c.refuse("the opcode needs version 2");
        if ((op->flags & F::OP_FRAG_ONLY) != 0 && !fragment) {
            c.refuse("the opcode is only allowed in fragment programs");
        }
        if ((op->flags & F::OP_VERT_ONLY) != 0 && fragment) {
            c.refuse("the opcode is only allowed in vertex programs");
        }
        const std::size_t dest = at + F::TOKEN_DEST_OFFSET;
        const std::size_t first = at + F::TOKEN_SOURCE1_OFFSET;
        const std::size_t second = at + F::TOKEN_SOURCE2_OFFSET;
        // Handled ahead of readDestination, which refuses a write mask of 0 and so could not
        // accept the zeroed field.
        if ((op->flags & F::OP_NO_DEST) != 0) {
            // kil: one source, everything else zero.
            if (!c.zero(dest, F::DEST_SIZE) || !c.zero(second, F::SOURCE_SIZE)) {
                c.refuse("unused operand bytes are not zero");
            }
            in.source1 = readSource(c, first, 1, "the source");
            noteRead(p, in.source1, 1);
            p.instructions.push_back(in);
            continue;
        }
        in.hasDestination = true;
        in.destination = readDestination(c, dest);
        // One write to the output is enough for the check at the end, whatever its mask.
        if (in.destination.type == F::REGTYPE_OUTPUT) outputWritten = true;
        if (in.destination.type == F::REGTYPE_VARYING) {
            p.varyingsWritten |= 1u << in.destination.index;
        }
        in.source1 = readSource(c, first, 1, "the first source");
        noteRead(p, in.source1, 1);
        // Here the bytes of the second source hold a sampler field, so they must not go through
        // readSource.
        if ((op->flags & F::OP_SPECIAL_TEX) != 0) {
            in.sampler = readSampler(c, second);
            p.samplersUsed |= 1u << in.sampler.index;
        } else if (op->operands == 3) {
            // In a matrix instruction only the second source spans several registers; the first is
            // read as one.
            const std::uint32_t rows = matrixRows(in.opcode);
            in.hasSource2 = true;
            in.source2 = readSource(c, second, rows ? rows : 1, "the second source");
            noteRead(p, in.source2, rows ? rows : 1);
        } else if (!c.zero(second, F::SOURCE_SIZE)) {
            c.refuse("unused operand bytes are not zero");
        }
        p.instructions.push_back(in);
    }
    // Leaves the last instruction, so that the refusal below speaks of the whole program. A bare
    // header with no instructions passes the loop and is refused here.
    c.enter(-1, "");
    if (!outputWritten) {
        c.refuse(fragment ? "it never writes the colour output oc"
                          : "it never writes the position output op");
    }
    return p;
}

}  // namespace velmora::native::display3D::detail
