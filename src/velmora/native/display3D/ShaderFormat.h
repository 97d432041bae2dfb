// The shader bytecode format: the one definition of its codes, shared by the
// assembler that writes programs and the GPU context that decodes them.
//
// A program is a 7-byte header (MAGIC, version as little-endian uint32,
// TYPE_TAG, PROGRAM_VERTEX or PROGRAM_FRAGMENT) followed by one TOKEN_SIZE
// token per instruction: the opcode as uint32, then the operand area
// (destination, source, source-or-sampler), zero-filled. Multi-byte fields are
// little-endian.
//
//   using native::display3D::ShaderFormat;
//   const ShaderFormat::Opcode* op = ShaderFormat::findOpcode(code);   // null: no such opcode
//   bool needsVersion2 = op != nullptr && (op->flags & ShaderFormat::OP_VERSION2) != 0;
//   std::uint32_t filter = ShaderFormat::samplerField(word, ShaderFormat::SAMPLER_FILTER_SHIFT);
#pragma once

#include <array>
#include <cstdint>

namespace velmora::native::display3D {

class ShaderFormat {
public:
    ShaderFormat() = delete;

    // --- Header -------------------------------------------------------------
    static constexpr std::uint32_t HEADER_SIZE = 7;
    static constexpr std::uint8_t MAGIC = 0xA0;         // byte 0
    static constexpr std::uint32_t VERSION_OFFSET = 1;  // bytes 1-4, uint32
    static constexpr std::uint8_t TYPE_TAG = 0xA1;      // byte 5
    static constexpr std::uint32_t PROGRAM_TYPE_OFFSET = 6;
    static constexpr std::uint8_t PROGRAM_VERTEX = 0;
    static constexpr std::uint8_t PROGRAM_FRAGMENT = 1;

    // --- Instruction token --------------------------------------------------
    static constexpr std::uint32_t TOKEN_SIZE = 24;
    static constexpr std::uint32_t TOKEN_OPCODE_OFFSET = 0;  // uint32
    static constexpr std::uint32_t TOKEN_DEST_OFFSET = 4;    // destination field
    static constexpr std::uint32_t TOKEN_SOURCE1_OFFSET = 8;
    static constexpr std::uint32_t TOKEN_SOURCE2_OFFSET = 16;  // source or sampler field
    // Bits of the operand area, consumed per field; the rest is zero.
    static constexpr std::uint32_t OPERAND_AREA_BITS = 160;
    static constexpr std::uint32_t MAX_OPCODES = 2048;  // instructions per program

    // Destination field (4 bytes). An opcode without a destination has four
    // zero bytes here.
    static constexpr std::uint32_t DEST_SIZE = 4;
    static constexpr std::uint32_t DEST_INDEX_OFFSET = 0;  // uint16
    static constexpr std::uint32_t DEST_MASK_OFFSET = 2;
    static constexpr std::uint32_t DEST_TYPE_OFFSET = 3;
    // Write mask: bit n set writes component n.
    static constexpr std::uint8_t MASK_X = 0x01;
    static constexpr std::uint8_t MASK_Y = 0x02;
    static constexpr std::uint8_t MASK_Z = 0x04;
    static constexpr std::uint8_t MASK_W = 0x08;
    static constexpr std::uint8_t MASK_ALL = 0x0F;

    // Source field (8 bytes). A relative source reads register
    // [index register's component + offset] of its file; its index field holds
    // the index register's number.
    static constexpr std::uint32_t SOURCE_SIZE = 8;
    static constexpr std::uint32_t SOURCE_INDEX_OFFSET = 0;  // uint16
    static constexpr std::uint32_t SOURCE_OFFSET_OFFSET =
        2;  // relative offset, 0..MAX_INDEX_OFFSET
    static constexpr std::uint32_t SOURCE_SWIZZLE_OFFSET = 3;
    static constexpr std::uint32_t SOURCE_TYPE_OFFSET = 4;
    static constexpr std::uint32_t SOURCE_INDEX_TYPE_OFFSET = 5;    // index register type
    static constexpr std::uint32_t SOURCE_INDEX_SELECT_OFFSET = 6;  // index component
    static constexpr std::uint32_t SOURCE_MODE_OFFSET = 7;
    static constexpr std::uint8_t MODE_DIRECT = 0x00;
    static constexpr std::uint8_t MODE_RELATIVE = 0x80;
    // Bytes 6-7 as one uint16: the index component ORed with this when relative.
    static constexpr std::uint16_t RELATIVE_SELECT_FLAG = 0x8000;
    static constexpr std::uint32_t MAX_INDEX_OFFSET = 255;
    // Swizzle: result component k takes the component in bits 2k and 2k+1.
    static constexpr std::uint32_t SWIZZLE_BITS = 2;
    static constexpr std::uint8_t SWIZZLE_IDENTITY = 0xE4;  // x y z w

    // Component numbers in masks, swizzles and index selects.
    static constexpr std::uint32_t COMPONENT_X = 0;
    static constexpr std::uint32_t COMPONENT_Y = 1;
    static constexpr std::uint32_t COMPONENT_Z = 2;
    static constexpr std::uint32_t COMPONENT_W = 3;

    // Sampler field (8 bytes), the third operand of an OP_SPECIAL_TEX opcode.
    static constexpr std::uint32_t SAMPLER_SIZE = 8;
    static constexpr std::uint32_t SAMPLER_INDEX_OFFSET = 0;  // uint16
    // Level-of-detail bias: int8 fixed point with BIAS_FRACTION_BITS fraction bits.
    static constexpr std::uint32_t SAMPLER_BIAS_OFFSET = 2;
    static constexpr std::uint32_t BIAS_FRACTION_BITS = 3;
    static constexpr std::uint32_t SAMPLER_RESERVED_OFFSET = 3;
    static constexpr std::uint32_t SAMPLER_WORD_OFFSET = 4;  // uint32, fields below

    // --- Register types -----------------------------------------------------
    // The vertex and fragment file of one kind share a type.
    static constexpr std::uint8_t REGTYPE_ATTRIBUTE = 0;  // va
    static constexpr std::uint8_t REGTYPE_CONSTANT = 1;   // vc, fc
    static constexpr std::uint8_t REGTYPE_TEMPORARY = 2;  // vt, ft
    static constexpr std::uint8_t REGTYPE_OUTPUT = 3;     // vo, fo
    static constexpr std::uint8_t REGTYPE_VARYING = 4;    // vi
    static constexpr std::uint8_t REGTYPE_SAMPLER = 5;    // fs
    static constexpr std::uint8_t REGTYPE_DEPTH = 6;      // fd

    // Register file flags.
    static constexpr std::uint32_t REG_WRITE = 0x01;
    static constexpr std::uint32_t REG_READ = 0x02;
    static constexpr std::uint32_t REG_FRAG = 0x20;  // exists in fragment programs
    static constexpr std::uint32_t REG_VERT = 0x40;  // exists in vertex programs

    // Register counts of version 1, the version the GPU context runs. They
    // are stated here once: the register table below, the decoder and the
    // context's register limits read them.
    static constexpr std::uint32_t ATTRIBUTES = 8;           // va
    static constexpr std::uint32_t VERTEX_CONSTANTS = 128;   // vc
    static constexpr std::uint32_t FRAGMENT_CONSTANTS = 28;  // fc
    static constexpr std::uint32_t TEMPORARIES = 8;          // vt, ft
    static constexpr std::uint32_t VARYINGS = 8;             // vi
    static constexpr std::uint32_t SAMPLERS = 8;             // fs

    struct RegisterFile {
        const char* name;
        const char* longName;
        std::uint8_t type;
        // Highest index allowed, inclusive, for version 1, version 2 and any other.
        std::uint32_t range1;
        std::uint32_t range2;
        std::uint32_t rangeOther;
        std::uint32_t flags;

        constexpr std::uint32_t range(std::uint32_t version) const {
            return version == 1 ? range1 : version == 2 ? range2 : rangeOther;
        }
    };

    static constexpr std::array<RegisterFile, 10> REGISTER_FILES{{
        {"va", "vertex attribute", REGTYPE_ATTRIBUTE, ATTRIBUTES - 1, 7, 15, REG_VERT | REG_READ},
        {"vc", "vertex constant", REGTYPE_CONSTANT, VERTEX_CONSTANTS - 1, 249, 249,
         REG_VERT | REG_READ},
        {"vt", "vertex temporary", REGTYPE_TEMPORARY, TEMPORARIES - 1, 25, 25,
         REG_VERT | REG_WRITE | REG_READ},
        {"vo", "vertex output", REGTYPE_OUTPUT, 0, 0, 0, REG_VERT | REG_WRITE},
        {"vi", "varying", REGTYPE_VARYING, VARYINGS - 1, 9, 9,
         REG_VERT | REG_FRAG | REG_READ | REG_WRITE},
        {"fc", "fragment constant", REGTYPE_CONSTANT, FRAGMENT_CONSTANTS - 1, 63, 199,
         REG_FRAG | REG_READ},
        {"ft", "fragment temporary", REGTYPE_TEMPORARY, TEMPORARIES - 1, 25, 25,
         REG_FRAG | REG_WRITE | REG_READ},
        {"fs", "texture sampler", REGTYPE_SAMPLER, SAMPLERS - 1, 7, 7, REG_FRAG | REG_READ},
        {"fo", "fragment output", REGTYPE_OUTPUT, 0, 3, 3, REG_FRAG | REG_WRITE},
        // One depth output in every version.
        {"fd", "fragment depth output", REGTYPE_DEPTH, 0, 0, 0, REG_FRAG | REG_WRITE},
    }};

    // The file of a register type in a vertex or a fragment program, or null.
    static constexpr const RegisterFile* findRegisterFile(std::uint32_t type, bool fragment) {
        const std::uint32_t wanted = fragment ? REG_FRAG : REG_VERT;
        for (const auto& file : REGISTER_FILES) {
            if (file.type == type && (file.flags & wanted) != 0) return &file;
        }
        return nullptr;
    }

    // --- Opcodes ------------------------------------------------------------
    static constexpr std::uint32_t OP_SCALAR = 0x001;          // the conditionals
    static constexpr std::uint32_t OP_SPECIAL_TEX = 0x008;     // third operand is a sampler
    static constexpr std::uint32_t OP_SPECIAL_MATRIX = 0x010;  // the matrix products
    static constexpr std::uint32_t OP_FRAG_ONLY = 0x020;
    static constexpr std::uint32_t OP_VERT_ONLY = 0x040;
    static constexpr std::uint32_t OP_NO_DEST = 0x080;
    static constexpr std::uint32_t OP_VERSION2 = 0x100;  // needs version 2 or later
    static constexpr std::uint32_t OP_INCNEST = 0x200;   // opens a conditional block
    static constexpr std::uint32_t OP_DECNEST = 0x400;   // closes a conditional block

    static constexpr std::uint32_t OPCODE_MOV = 0x00;
    static constexpr std::uint32_t OPCODE_ADD = 0x01;
    static constexpr std::uint32_t OPCODE_SUB = 0x02;
    static constexpr std::uint32_t OPCODE_MUL = 0x03;
    static constexpr std::uint32_t OPCODE_DIV = 0x04;
    static constexpr std::uint32_t OPCODE_RCP = 0x05;
    static constexpr std::uint32_t OPCODE_MIN = 0x06;
    static constexpr std::uint32_t OPCODE_MAX = 0x07;
    static constexpr std::uint32_t OPCODE_FRC = 0x08;
    static constexpr std::uint32_t OPCODE_SQT = 0x09;
    static constexpr std::uint32_t OPCODE_RSQ = 0x0A;
    static constexpr std::uint32_t OPCODE_POW = 0x0B;
    static constexpr std::uint32_t OPCODE_LOG = 0x0C;
    static constexpr std::uint32_t OPCODE_EXP = 0x0D;
    static constexpr std::uint32_t OPCODE_NRM = 0x0E;
    static constexpr std::uint32_t OPCODE_SIN = 0x0F;
    static constexpr std::uint32_t OPCODE_COS = 0x10;
    static constexpr std::uint32_t OPCODE_CRS = 0x11;
    static constexpr std::uint32_t OPCODE_DP3 = 0x12;
    static constexpr std::uint32_t OPCODE_DP4 = 0x13;
    static constexpr std::uint32_t OPCODE_ABS = 0x14;
    static constexpr std::uint32_t OPCODE_NEG = 0x15;
    static constexpr std::uint32_t OPCODE_SAT = 0x16;
    static constexpr std::uint32_t OPCODE_M33 = 0x17;
    static constexpr std::uint32_t OPCODE_M44 = 0x18;
    static constexpr std::uint32_t OPCODE_M34 = 0x19;
    static constexpr std::uint32_t OPCODE_DDX = 0x1A;
    static constexpr std::uint32_t OPCODE_DDY = 0x1B;
    static constexpr std::uint32_t OPCODE_IFE = 0x1C;
    static constexpr std::uint32_t OPCODE_INE = 0x1D;
    static constexpr std::uint32_t OPCODE_IFG = 0x1E;
    static constexpr std::uint32_t OPCODE_IFL = 0x1F;
    static constexpr std::uint32_t OPCODE_ELS = 0x20;
    static constexpr std::uint32_t OPCODE_EIF = 0x21;
    // 0x22 to 0x26 are unassigned.
    static constexpr std::uint32_t OPCODE_KIL = 0x27;
    static constexpr std::uint32_t OPCODE_TEX = 0x28;
    static constexpr std::uint32_t OPCODE_SGE = 0x29;
    static constexpr std::uint32_t OPCODE_SLT = 0x2A;
    static constexpr std::uint32_t OPCODE_SGN = 0x2B;
    static constexpr std::uint32_t OPCODE_SEQ = 0x2C;
    static constexpr std::uint32_t OPCODE_SNE = 0x2D;

    struct Opcode {
        const char* name;
        // Operands written in assembly: the destination, if any, plus the
        // sources; a sampler counts as one.
        std::uint32_t operands;
        std::uint32_t code;
        std::uint32_t flags;
    };

    static constexpr std::array<Opcode, 41> OPCODES{{
        {"mov", 2, OPCODE_MOV, 0},
        {"add", 3, OPCODE_ADD, 0},
        {"sub", 3, OPCODE_SUB, 0},
        {"mul", 3, OPCODE_MUL, 0},
        {"div", 3, OPCODE_DIV, 0},
        {"rcp", 2, OPCODE_RCP, 0},
        {"min", 3, OPCODE_MIN, 0},
        {"max", 3, OPCODE_MAX, 0},
        {"frc", 2, OPCODE_FRC, 0},
        {"sqt", 2, OPCODE_SQT, 0},
        {"rsq", 2, OPCODE_RSQ, 0},
        {"pow", 3, OPCODE_POW, 0},
        {"log", 2, OPCODE_LOG, 0},
        {"exp", 2, OPCODE_EXP, 0},
        {"nrm", 2, OPCODE_NRM, 0},
        {"sin", 2, OPCODE_SIN, 0},
        {"cos", 2, OPCODE_COS, 0},
        {"crs", 3, OPCODE_CRS, 0},
        {"dp3", 3, OPCODE_DP3, 0},
        {"dp4", 3, OPCODE_DP4, 0},
        {"abs", 2, OPCODE_ABS, 0},
        {"neg", 2, OPCODE_NEG, 0},
        {"sat", 2, OPCODE_SAT, 0},
        {"m33", 3, OPCODE_M33, OP_SPECIAL_MATRIX},
        {"m44", 3, OPCODE_M44, OP_SPECIAL_MATRIX},
        {"m34", 3, OPCODE_M34, OP_SPECIAL_MATRIX},
        {"ddx", 2, OPCODE_DDX, OP_VERSION2 | OP_FRAG_ONLY},
        {"ddy", 2, OPCODE_DDY, OP_VERSION2 | OP_FRAG_ONLY},
        {"ife", 2, OPCODE_IFE, OP_NO_DEST | OP_VERSION2 | OP_INCNEST | OP_SCALAR},
        {"ine", 2, OPCODE_INE, OP_NO_DEST | OP_VERSION2 | OP_INCNEST | OP_SCALAR},
        {"ifg", 2, OPCODE_IFG, OP_NO_DEST | OP_VERSION2 | OP_INCNEST | OP_SCALAR},
        {"ifl", 2, OPCODE_IFL, OP_NO_DEST | OP_VERSION2 | OP_INCNEST | OP_SCALAR},
        {"els", 0, OPCODE_ELS, OP_NO_DEST | OP_VERSION2 | OP_INCNEST | OP_DECNEST | OP_SCALAR},
        {"eif", 0, OPCODE_EIF, OP_NO_DEST | OP_VERSION2 | OP_DECNEST | OP_SCALAR},
        {"kil", 1, OPCODE_KIL, OP_NO_DEST | OP_FRAG_ONLY},
        {"tex", 3, OPCODE_TEX, OP_FRAG_ONLY | OP_SPECIAL_TEX},
        {"sge", 3, OPCODE_SGE, 0},
        {"slt", 3, OPCODE_SLT, 0},
        {"sgn", 2, OPCODE_SGN, 0},
        {"seq", 3, OPCODE_SEQ, 0},
        {"sne", 3, OPCODE_SNE, 0},
    }};

    // The opcode with this code, or null for an unassigned code.
    static constexpr const Opcode* findOpcode(std::uint32_t code) {
        for (const auto& op : OPCODES) {
            if (op.code == code) return &op;
        }
        return nullptr;
    }

    // --- Sampler word ---------------------------------------------------------
    // Six 4-bit fields above the register type in bits 0-3 (always
    // REGTYPE_SAMPLER) and four reserved zero bits.
    static constexpr std::uint32_t FIELD_MASK = 0xF;
    static constexpr std::uint32_t SAMPLER_REGTYPE_SHIFT = 0;
    static constexpr std::uint32_t SAMPLER_TYPE_SHIFT = 8;      // texture format
    static constexpr std::uint32_t SAMPLER_DIM_SHIFT = 12;      // dimension
    static constexpr std::uint32_t SAMPLER_SPECIAL_SHIFT = 16;  // special flags, ORed
    static constexpr std::uint32_t SAMPLER_REPEAT_SHIFT = 20;   // wrapping
    static constexpr std::uint32_t SAMPLER_MIPMAP_SHIFT = 24;
    static constexpr std::uint32_t SAMPLER_FILTER_SHIFT = 28;
    // No options: rgba, 2d, no special flags, clamp, no mipmaps, nearest.
    static constexpr std::uint32_t SAMPLER_WORD_DEFAULT = REGTYPE_SAMPLER;

    static constexpr std::uint32_t FORMAT_RGBA = 0;
    static constexpr std::uint32_t FORMAT_DXT1 = 1;
    static constexpr std::uint32_t FORMAT_DXT5 = 2;
    static constexpr std::uint32_t FORMAT_VIDEO = 3;

    static constexpr std::uint32_t DIMENSION_2D = 0;
    static constexpr std::uint32_t DIMENSION_CUBE = 1;
    static constexpr std::uint32_t DIMENSION_3D = 2;

    static constexpr std::uint32_t SPECIAL_CENTROID = 1;
    static constexpr std::uint32_t SPECIAL_SINGLE = 2;
    static constexpr std::uint32_t SPECIAL_IGNORESAMPLER = 4;

    static constexpr std::uint32_t WRAP_CLAMP = 0;
    static constexpr std::uint32_t WRAP_REPEAT = 1;
    static constexpr std::uint32_t WRAP_CLAMP_U_REPEAT_V = 2;
    static constexpr std::uint32_t WRAP_REPEAT_U_CLAMP_V = 3;

    static constexpr std::uint32_t MIPMAP_NONE = 0;
    static constexpr std::uint32_t MIPMAP_NEAREST = 1;
    static constexpr std::uint32_t MIPMAP_LINEAR = 2;

    static constexpr std::uint32_t FILTER_NEAREST = 0;
    static constexpr std::uint32_t FILTER_LINEAR = 1;
    static constexpr std::uint32_t FILTER_ANISOTROPIC2X = 2;
    static constexpr std::uint32_t FILTER_ANISOTROPIC4X = 3;
    static constexpr std::uint32_t FILTER_ANISOTROPIC8X = 4;
    static constexpr std::uint32_t FILTER_ANISOTROPIC16X = 5;

    // The option words of assembly text: each puts `value` into the field at `shift`.
    struct SamplerOption {
        const char* name;
        std::uint32_t shift;
        std::uint32_t value;
    };

    static constexpr std::array<SamplerOption, 25> SAMPLER_OPTIONS{{
        {"rgba", SAMPLER_TYPE_SHIFT, FORMAT_RGBA},
        {"dxt1", SAMPLER_TYPE_SHIFT, FORMAT_DXT1},
        {"dxt5", SAMPLER_TYPE_SHIFT, FORMAT_DXT5},
        {"video", SAMPLER_TYPE_SHIFT, FORMAT_VIDEO},
        {"2d", SAMPLER_DIM_SHIFT, DIMENSION_2D},
        {"3d", SAMPLER_DIM_SHIFT, DIMENSION_3D},
        {"cube", SAMPLER_DIM_SHIFT, DIMENSION_CUBE},
        {"mipnearest", SAMPLER_MIPMAP_SHIFT, MIPMAP_NEAREST},
        {"miplinear", SAMPLER_MIPMAP_SHIFT, MIPMAP_LINEAR},
        {"mipnone", SAMPLER_MIPMAP_SHIFT, MIPMAP_NONE},
        {"nomip", SAMPLER_MIPMAP_SHIFT, MIPMAP_NONE},
        {"nearest", SAMPLER_FILTER_SHIFT, FILTER_NEAREST},
        {"linear", SAMPLER_FILTER_SHIFT, FILTER_LINEAR},
        {"anisotropic2x", SAMPLER_FILTER_SHIFT, FILTER_ANISOTROPIC2X},
        {"anisotropic4x", SAMPLER_FILTER_SHIFT, FILTER_ANISOTROPIC4X},
        {"anisotropic8x", SAMPLER_FILTER_SHIFT, FILTER_ANISOTROPIC8X},
        {"anisotropic16x", SAMPLER_FILTER_SHIFT, FILTER_ANISOTROPIC16X},
        {"centroid", SAMPLER_SPECIAL_SHIFT, SPECIAL_CENTROID},
        {"single", SAMPLER_SPECIAL_SHIFT, SPECIAL_SINGLE},
        {"ignoresampler", SAMPLER_SPECIAL_SHIFT, SPECIAL_IGNORESAMPLER},
        {"repeat", SAMPLER_REPEAT_SHIFT, WRAP_REPEAT},
        {"wrap", SAMPLER_REPEAT_SHIFT, WRAP_REPEAT},
        {"clamp", SAMPLER_REPEAT_SHIFT, WRAP_CLAMP},
        {"clamp_u_repeat_v", SAMPLER_REPEAT_SHIFT, WRAP_CLAMP_U_REPEAT_V},
        {"repeat_u_clamp_v", SAMPLER_REPEAT_SHIFT, WRAP_REPEAT_U_CLAMP_V},
    }};

    // The value of the 4-bit field at `shift` in a sampler word.
    static constexpr std::uint32_t samplerField(std::uint32_t word, std::uint32_t shift) {
        return (word >> shift) & FIELD_MASK;
    }
};

}  // namespace velmora::native::display3D
