/*
 * Turns shader assembly text into bytecode, line by line. A call to assemble writes a seven-byte
 * header, then hands lines to assembleLine, which looks up the opcode and takes its operands in
 * turn through parsing, checking and encoding. The state of one call lives in a Run, while the
 * output and the error text are members that the next call replaces. Option words and operands are
 * views into the source string, so that string must outlive the Run. The first error stops the
 * loop, and the caller then gets an empty array instead of partial code.
 */
#include "velmora/shaders/ShaderAssembler.h"

#include <utility>

#include "velmora/native/Log.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/native/utils/getTimer.h"
#include "velmora/shaders/AssemblyPatterns.h"
#include "velmora/shaders/AssemblyTables.h"
#include "velmora/shaders/OpCode.h"
#include "velmora/shaders/Register.h"

namespace velmora::shaders {

namespace {

using native::utils::ByteArray;
using Format = native::display3D::ShaderFormat;

const Format::Opcode* findOpcode(const AssemblyPatterns::Match& key) {
    return key ? AssemblyTables::findOpcode(*key) : nullptr;
}

const Format::RegisterFile* findRegisterFile(const AssemblyPatterns::Match& key) {
    return key ? AssemblyTables::findRegisterFile(*key) : nullptr;
}

// The text forms of the logs, made from the record classes' own.
std::string describe(const Format::Opcode& row) {
    return OpCode(row.name, row.operands, row.code, row.flags).toString();
}

// The range is passed in because a file's limit depends on the call's version and limits, not on
// the row alone.
std::string describe(const Format::RegisterFile& row, std::uint32_t range) {
    return Register(row.name, row.longName, row.type, range, row.flags).toString();
}

// What follows the first occurrence of `name` in `text`; a missing name counts
// as found at -1, so the cut falls one character short of the name's length.
std::string_view afterFirst(std::string_view text, std::string_view name) {
    std::size_t at = text.find(name);
    // An alias is searched for under the row's own name, which the text may lack: "v0" leads to
    // the row "vi", so the cut falls at 2 - 1 = 1 and "0" remains.
    std::size_t cut = at == std::string_view::npos ? name.size() - 1 : at + name.size();
    return cut < text.size() ? text.substr(cut) : std::string_view();
}

// A component letter's number: x 0, y 1, z 2, and 3 for anything past z.
std::uint32_t componentValue(char letter) {
    // The subtraction is unsigned, so letters before x wrap to large values: w gives 119 - 120,
    // which becomes 4294967295 and then 3.
    std::uint32_t value = static_cast<std::uint32_t>(static_cast<unsigned char>(letter)) -
                          static_cast<std::uint32_t>('x');
    return value > 2 ? 3 : value;
}

// The decimal value of a digit run, held at 2^32 once it passes the uint range,
// so that a long run compares above every register range instead of wrapping.
std::uint64_t registerNumberValue(std::string_view digits) {
    constexpr std::uint64_t above = std::uint64_t{1} << 32;
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Holding the value inside the loop bounds the next step at 2^32 * 10 + 9, which fits 64
        // bits, and further digits cannot bring it back into range.
        if (value > above) value = above;
    }
    return value;
}

// The index register's number of a relative operand: the digits right after the
// index register's name in the bracket text, 0 when there are none.
std::uint64_t indexRegisterNumber(std::string_view bracket) {
    AssemblyPatterns::Match name = AssemblyPatterns::indexRegisterName(bracket);
    if (!name) return 0;
    // The match is a view into the bracket text, so the pointer difference is its offset. With
    // "va" matched at 1 in "[va3.x]", the digits start at 1 + 2 = 3 and the result is 3.
    std::size_t start = static_cast<std::size_t>(name->data() - bracket.data()) + name->size();
    std::size_t end = start;
    while (end < bracket.size() && bracket[end] >= '0' && bracket[end] <= '9')
        ++end;
    return registerNumberValue(bracket.substr(start, end - start));
}

std::string hex2(std::uint8_t byte) {
    static constexpr char digits[] = "0123456789abcdef";
    return {digits[byte >> 4], digits[byte & 0xF]};
}

}  // namespace

// What one call of assemble carries from line to line. A new one is made per call, so the options
// and counts of an earlier program cannot leak into the next.
struct ShaderAssembler::Run {
    bool fragment = false;
    std::uint32_t version = 1;
    bool ignoreLimits = false;
    // Zero-based, and left on the failing line so that the error message can quote it.
    std::uint32_t lineNumber = 0;
    int instructionCount = 0;
    // The option words of the latest option group of the call, kept from line to line.
    std::vector<std::string_view> samplerOptions;
    std::vector<std::string_view> operands;

    // The highest index of a file under this call's version and limits.
    std::uint32_t range(const Format::RegisterFile& file) const {
        return ignoreLimits ? IGNORED_LIMIT_RANGE : file.range(version);
    }
};

// Filled by parseOperand, judged by checkOperand and written by encodeOperand. When the register
// is unknown, parsing stops early and the fields that depend on it keep their defaults.
struct ShaderAssembler::Operand {
    std::uint32_t position = 0;  // 0 for the line's first operand
    // The operand as written, a relative operand's bracket part replaced by
    // "0" (in `rewritten`).
    std::string_view text;
    std::string rewritten;
    // `text` after the register's name.
    std::string_view afterName;
    const Format::RegisterFile* file = nullptr;  // null: no such register
    std::uint32_t range = 0;                     // the file's highest index in this call
    // For a relative operand, the number of the index register.
    std::uint64_t number = 0;                    // held at 2^32 past the uint range
    bool destination = false;
    bool sampler = false;
    // The write mask of a destination, the swizzle of a source.
    std::uint32_t mask = 0;

    // A relative operand's bracket part and what it names.
    bool relative = false;
    std::string_view bracket;
    AssemblyPatterns::Match indexName;
    const Format::RegisterFile* indexFile = nullptr;  // null: no such register
    AssemblyPatterns::Match select;
    std::uint32_t offset = 0;

    Operand() = default;
    Operand(const Operand&) = delete;  // `text` may view `rewritten`
    Operand& operator=(const Operand&) = delete;
};

ShaderAssembler::ShaderAssembler(bool debugging) : debugEnabled(debugging) {}

// Returns the array that the object also keeps in _bytecode, a new one per call, so earlier
// results are left alone. Errors in the text do not throw: they go to _error, are traced, and
// leave the array empty. A null source does throw, whatever the mode.
std::shared_ptr<ByteArray> ShaderAssembler::assemble(const native::NullableString& mode,
                                                     const native::NullableString& source,
                                                     std::uint32_t version, bool ignorelimits) {
    const std::int32_t startTime = native::utils::getTimer();
    _bytecode = std::make_shared<ByteArray>();
    _error.clear();

    Run run;
    run.version = version;
    run.ignoreLimits = ignorelimits;
    run.fragment = mode && *mode == FRAGMENT;
    // A null or unknown mode gets a vertex header, but the error set here keeps the line loop from
    // running, and the header is removed below.
    if (!run.fragment && !(mode && *mode == VERTEX)) {
        _error = "ERROR: mode needs to be \"" + std::string(FRAGMENT) + "\" or \"" +
                 std::string(VERTEX) + "\" but is \"" + (mode ? *mode : "null") + "\".";
    }

    // Must come before the multi-byte writes: version 1 then goes out as 01 00 00 00.
    _bytecode->setEndian(native::utils::Endian::LITTLE);
    _bytecode->writeByte(Format::MAGIC);
    _bytecode->writeUnsignedInt(version);
    _bytecode->writeByte(Format::TYPE_TAG);
    _bytecode->writeByte(run.fragment ? Format::PROGRAM_FRAGMENT : Format::PROGRAM_VERTEX);

    if (!source) throw native::TypeError::nullReference();
    std::vector<std::string_view> lines;
    AssemblyPatterns::splitLines(*source, lines);

    while (run.lineNumber < lines.size() && _error.empty()) {
        assembleLine(run, lines[run.lineNumber]);
        if (_error.empty()) ++run.lineNumber;
    }

    if (!_error.empty()) {
        _error += "\n  at line " + std::to_string(run.lineNumber) + " ";
        _error += lines[run.lineNumber];
        // Drops the header and any half-written instruction. As this precedes the dump, a failed
        // call dumps the heading with no bytes.
        _bytecode->setLength(0);
        native::trace(_error);
    }
    if (debugEnabled) traceHexDump();
    if (verbose) {
        // In doubles: the int clock may wrap between the two readings.
        const double elapsed = static_cast<double>(native::utils::getTimer()) - startTime;
        native::trace("ShaderAssembler.assemble time: " + native::numberToString(elapsed / 1000.0) +
                      "s");
    }
    return _bytecode;
}

// The vertex bytes survive the second call because assemble makes a new array each time. The
// context is tested after both calls, so errors in either text are traced even when it is null.
std::shared_ptr<native::display3D::Program3D> ShaderAssembler::assemble2(
    const std::shared_ptr<native::display3D::Context3D>& ctx3d, std::uint32_t version,
    const native::NullableString& vertexsrc, const native::NullableString& fragmentsrc) {
    auto vertex = assemble(std::string(VERTEX), vertexsrc, version, false);
    auto fragment = assemble(std::string(FRAGMENT), fragmentsrc, version, false);
    if (!ctx3d) throw native::TypeError::nullReference();
    auto program = ctx3d->createProgram();
    program->upload(vertex, fragment);
    return program;
}

// Assembles one line, or skips it without an error when it holds no known opcode. The comment, the
// option group and the mnemonic are cut away in that order, which leaves just the operands for the
// last search.
void ShaderAssembler::assembleLine(Run& run, std::string_view line) {
    std::string_view text = AssemblyPatterns::trimOuterSpaces(line);
    std::size_t comment = text.find("//");
    if (comment != std::string_view::npos) text = text.substr(0, comment);

    std::size_t group = AssemblyPatterns::searchOptionGroup(text);
    if (group != AssemblyPatterns::npos) {
        // This comes before the opcode lookup, so a group on a line without an opcode still
        // replaces the words that later samplers use.
        run.samplerOptions.clear();
        AssemblyPatterns::optionWords(text.substr(group), run.samplerOptions);
        text = text.substr(0, group);
    }

    const Format::Opcode* opCode = findOpcode(AssemblyPatterns::mnemonic(text));
    if (debugEnabled) native::trace(opCode ? describe(*opCode) : "null");
    if (opCode == nullptr) {
        // Blank lines and leftovers of one or two characters pass in silence. The size is taken
        // after the cuts, so a line holding just a comment gives no warning.
        if (text.size() >= 3) {
            native::trace("warning: bad line " + std::to_string(run.lineNumber) + ": " +
                          std::string(line));
        }
        return;
    }
    text = afterFirst(text, AssemblyTables::nameOf(*opCode));

    const std::uint32_t flags = opCode->flags;
    if ((flags & OP_VERSION2) != 0 && run.version < 2) {
        return fail("error: opcode requires version 2.");
    }
    if ((flags & OP_VERT_ONLY) != 0 && run.fragment) {
        return fail("error: opcode is only allowed in vertex programs.");
    }
    if ((flags & OP_FRAG_ONLY) != 0 && !run.fragment) {
        return fail("error: opcode is only allowed in fragment programs.");
    }
    if (verbose) native::trace("emit opcode=" + describe(*opCode));
    // From here on a failure leaves part of an instruction in the output, which assemble clears.
    _bytecode->writeUnsignedInt(opCode->code);

    // The count is raised before the test, so exactly MAX_OPCODES instructions pass and the next
    // one fails.
    if (++run.instructionCount > MAX_OPCODES) {
        return fail("error: too many opcodes. maximum is " + std::to_string(MAX_OPCODES) + ".");
    }

    run.operands.clear();
    AssemblyPatterns::operands(text, run.operands);
    if (run.operands.size() != opCode->operands) {
        return fail("error: wrong number of operands. found " +
                    std::to_string(run.operands.size()) + " but expected " +
                    std::to_string(opCode->operands) + ".");
    }

    // Bits left in the operand area. A destination takes 32 and a source or sampler 64, so a
    // destination with two sources takes 160. The opcode table must keep the sum within the area,
    // since an unsigned budget would wrap below zero.
    std::uint32_t budget = Format::OPERAND_AREA_BITS;
    for (std::uint32_t j = 0; j < run.operands.size(); ++j) {
        Operand operand;
        parseOperand(run, *opCode, j, run.operands[j], operand);
        if (!checkOperand(run, operand)) return;
        encodeOperand(run, operand, budget);
    }
    // Unused slots become zero bytes, so instructions have the same length whatever their operand
    // count.
    for (std::uint32_t filled = 0; filled < budget; filled += 8)
        _bytecode->writeByte(0);
}

// Splits one operand into its fields and reports no error itself: what is missing stays null or
// empty for checkOperand to name.
void ShaderAssembler::parseOperand(const Run& run, const Format::Opcode& opCode,
                                   std::uint32_t position, std::string_view text,
                                   Operand& operand) const {
    operand.position = position;
    const AssemblyPatterns::Match bracket = AssemblyPatterns::bracketPart(text);
    operand.relative = bracket.has_value();
    if (operand.relative) {
        operand.bracket = *bracket;
        const auto at = static_cast<std::size_t>(bracket->data() - text.data());
        operand.rewritten.reserve(text.size() - bracket->size() + 1);
        // With "0" in the bracket's place, the same patterns can read both kinds of operand. If
        // the bracket part of "vc[va0.x].y" is "[va0.x]", the text becomes "vc0.y", and the x
        // inside cannot be taken for the swizzle.
        operand.rewritten.append(text.substr(0, at))
            .append("0")
            .append(text.substr(at + bracket->size()));
        operand.text = operand.rewritten;
        if (verbose) native::trace("IS REL");
    } else {
        operand.text = text;
    }

    operand.file = findRegisterFile(AssemblyPatterns::registerName(operand.text));
    if (operand.file != nullptr) operand.range = run.range(*operand.file);
    if (debugEnabled) {
        native::trace(operand.file ? describe(*operand.file, operand.range) : "null");
    }
    if (operand.file == nullptr) return;
    operand.afterName = afterFirst(operand.text, AssemblyTables::nameOf(*operand.file));

    if (operand.relative) {
        operand.number = indexRegisterNumber(operand.bracket);
    } else if (AssemblyPatterns::Match digits =
                   AssemblyPatterns::registerNumber(operand.afterName)) {
        operand.number = registerNumberValue(*digits);
    }

    // Roles go by position: operand 0 is the destination unless the opcode has none, and operand 2
    // is the sampler when the opcode has OP_SPECIAL_TEX. The rest are plain sources.
    operand.destination = position == 0 && (opCode.flags & OP_NO_DEST) == 0;
    operand.sampler = position == 2 && (opCode.flags & OP_SPECIAL_TEX) != 0;
    // With no letters written, a destination covers all components and a source keeps them in
    // order.
    operand.mask = operand.destination ? Format::MASK_ALL : Format::SWIZZLE_IDENTITY;
    if (AssemblyPatterns::Match letters = AssemblyPatterns::maskOrSwizzle(operand.afterName)) {
        // A swizzle shorter than four repeats its last component.
        std::uint32_t mask = 0;
        std::uint32_t k = 0;
        std::uint32_t value = 0;
        for (char letter : letters->substr(1)) {
            value = componentValue(letter);
            // A destination sets one bit per letter, so order does not matter: x and z give 1 + 4
            // = 5. A source puts the letter's number in slot k, so order counts: x, y fill slots 0
            // and 1 with 0 and 1, and the loop below puts 1 in slots 2 and 3.
            mask |= operand.destination ? 1u << value : value << (Format::SWIZZLE_BITS * k);
            ++k;
        }
        if (!operand.destination) {
            for (; k < 4; ++k)
                mask |= value << (Format::SWIZZLE_BITS * k);
        }
        operand.mask = mask;
    }

    if (operand.relative) {
        operand.indexName = AssemblyPatterns::indexRegisterName(operand.bracket);
        operand.indexFile = findRegisterFile(operand.indexName);
        operand.select = AssemblyPatterns::componentSelect(operand.bracket);
        if (AssemblyPatterns::Match plus = AssemblyPatterns::indexOffset(operand.bracket)) {
            // The leading sign is skipped, so "+12" gives 1 * 10 + 2 = 12; without an offset the
            // field stays 0.
            for (char digit : plus->substr(1))
                operand.offset = operand.offset * 10 + (digit - '0');
        }
    }
}

// Reports the first broken rule through fail and returns false. The order matters: the file must
// be known before its flags and range are read. A true result promises encodeOperand that a
// relative operand has both an index file and a select.
bool ShaderAssembler::checkOperand(const Run& run, const Operand& operand) {
    const std::string number = std::to_string(operand.position);
    if (operand.file == nullptr) {
        fail("error: could not find register name for operand " + number + " (" +
             std::string(operand.text) + ").");
        return false;
    }
    if (run.fragment && (operand.file->flags & REG_FRAG) == 0) {
        fail("error: register operand " + number + " (" + std::string(operand.text) +
             ") only allowed in vertex programs.");
        return false;
    }
    if (!run.fragment && (operand.file->flags & REG_VERT) == 0) {
        fail("error: register operand " + number + " (" + std::string(operand.text) +
             ") only allowed in fragment programs.");
        return false;
    }
    // The range is inclusive, so the message adds one: with a range of 127, index 128 fails with a
    // limit of 128. The sum is made in 64 bits so that it cannot wrap.
    if (operand.number > operand.range) {
        fail("error: register operand " + number + " (" + std::string(operand.afterName) +
             ") index exceeds limit of " + std::to_string(std::uint64_t{operand.range} + 1) + ".");
        return false;
    }
    // The 32-bit destination slot has no fields for an index register or an offset.
    if (operand.destination && operand.relative) {
        fail("error: relative can not be destination");
        return false;
    }
    if (!operand.relative) return true;
    if (operand.indexFile == nullptr) {
        fail("error: bad index register");
        return false;
    }
    if (!operand.select) {
        fail("error: bad index register select");
        return false;
    }
    // The offset is written as a single byte.
    if (operand.offset > Format::MAX_INDEX_OFFSET) {
        fail("error: index offset " + std::to_string(operand.offset) + " out of bounds. [0..255]");
        return false;
    }
    return true;
}

// Writes an operand that checkOperand has accepted: 4 bytes for a destination, 8 for a source or
// sampler. What is taken off the budget must match the bytes written, or the zero fill would give
// the instruction a wrong length.
void ShaderAssembler::encodeOperand(Run& run, const Operand& operand, std::uint32_t& budget) {
    // Checked against the file's range, which is at most 1024.
    const auto regNum = static_cast<std::uint32_t>(operand.number);
    const std::uint32_t indexType = operand.relative ? operand.indexFile->type : 0;
    const std::uint32_t indexComponent =
        operand.relative ? componentValue((*operand.select)[1]) : 0;
    if (verbose && operand.relative) {
        native::trace(
            "RELATIVE: type=" + std::to_string(indexType) + "==" + std::string(*operand.indexName) +
            " sel=" + std::to_string(indexComponent) + "==" + std::string(*operand.select) +
            " idx=" + std::to_string(regNum) + " offset=" + std::to_string(operand.offset));
    }
    if (verbose) {
        native::trace("  emit argcode=" + describe(*operand.file, operand.range) + "[" +
                      std::to_string(regNum) + "][" + std::to_string(operand.mask) + "]");
    }

    ByteArray& out = *_bytecode;
    if (operand.destination) {
        out.writeShort(static_cast<std::int32_t>(regNum));
        out.writeByte(static_cast<std::int32_t>(operand.mask));
        out.writeByte(static_cast<std::int32_t>(operand.file->type));
        budget -= 32;
    } else if (operand.sampler) {
        emitSampler(run, regNum);
        budget -= 64;
    } else {
        // An opcode without a destination still fills that slot, so its first source starts at the
        // same place as in other opcodes.
        if (operand.position == 0) {
            out.writeUnsignedInt(0);  // no destination
            budget -= 32;
        }
        out.writeShort(static_cast<std::int32_t>(regNum));
        out.writeByte(static_cast<std::int32_t>(operand.offset));
        out.writeByte(static_cast<std::int32_t>(operand.mask));
        out.writeByte(static_cast<std::int32_t>(operand.file->type));
        out.writeByte(static_cast<std::int32_t>(indexType));
        // The flag tells a relative source from a direct one even when the component is x, whose
        // number is 0.
        out.writeShort(operand.relative ? static_cast<std::int32_t>(indexComponent |
                                                                    Format::RELATIVE_SELECT_FLAG)
                                        : 0);
        budget -= 64;
    }
}

// Writes the 8 bytes of a sampler: register number, bias, a zero byte and the option word. The
// options may come from an earlier line if this one had no group.
void ShaderAssembler::emitSampler(Run& run, std::uint32_t registerNumber) {
    if (verbose) native::trace("  emit sampler");
    std::uint32_t word = Format::SAMPLER_WORD_DEFAULT;
    double bias = 0;
    for (std::string_view option : run.samplerOptions) {
        if (verbose) native::trace("    opt: " + std::string(option));
        if (const Format::SamplerOption* sampler = AssemblyTables::findSamplerOption(option)) {
            // An ordinary option clears its 4-bit field first, so the later of two words for one
            // field wins: shift 28 with value 1 makes the top four bits 0001. Options at the
            // special shift are just added, so several can hold together.
            if (sampler->shift != SAMPLER_SPECIAL_SHIFT) word &= ~(0xFu << sampler->shift);
            word |= sampler->value << sampler->shift;
        } else {
            // A word missing from the table is read as a number, and the last such word sets the
            // bias.
            bias = native::stringToNumber(option);
            if (verbose) native::trace("    bias: " + native::numberToString(bias));
        }
    }
    ByteArray& out = *_bytecode;
    out.writeShort(static_cast<std::int32_t>(registerNumber));
    // The bias is stored in eighths: 1.5 goes out as 12.
    out.writeByte(native::toInt32(bias * 8));
    out.writeByte(0);
    out.writeUnsignedInt(word);
    if (verbose) native::trace("    bits: " + std::to_string(word - Format::SAMPLER_WORD_DEFAULT));
}

// Groups of four count from the header's first byte. The header has seven bytes, so the first
// opcode starts at the last byte of the second group.
void ShaderAssembler::traceHexDump() const {
    std::string dump = "generated bytecode:";
    const std::vector<std::uint8_t>& bytes = _bytecode->bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) dump += '\n';
        if (i % 4 == 0) dump += ' ';
        dump += hex2(bytes[i]);
    }
    native::trace(dump);
}

}  // namespace velmora::shaders
