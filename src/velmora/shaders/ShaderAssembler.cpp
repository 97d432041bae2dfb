#include "velmora/shaders/ShaderAssembler.h"

#include <map>
#include <utility>

#include "native/Log.h"
#include "native/Number.h"
#include "native/TypeError.h"
#include "native/display3D/Context3D.h"
#include "native/display3D/Program3D.h"
#include "native/utils/ByteArray.h"
#include "native/utils/getTimer.h"
#include "velmora/shaders/AssemblyPatterns.h"
#include "velmora/shaders/OpCode.h"
#include "velmora/shaders/Register.h"
#include "velmora/shaders/Sampler.h"

namespace velmora::shaders {

namespace {

using native::utils::ByteArray;

template <class Record>
using Table = std::map<std::string, std::shared_ptr<const Record>, std::less<>>;

// The class-wide tables: OPMAP and SAMPLEMAP filled once by the first
// constructor, REGMAP refilled by every assemble call.
struct Tables {
    bool initialized = false;
    Table<OpCode> opmap;
    Table<Register> regmap;
    Table<Sampler> samplemap;
};

Tables& tables() {
    static Tables instance;
    return instance;
}

template <class Record>
const Record* lookup(const Table<Record>& table, std::string_view key) {
    auto it = table.find(key);
    return it == table.end() ? nullptr : it->second.get();
}

template <class Record>
const Record* lookup(const Table<Record>& table, const AssemblyPatterns::Match& key) {
    return key ? lookup(table, *key) : nullptr;
}

// Alias keys of REGMAP and the file each stands for.
constexpr std::pair<const char*, const char*> REGISTER_ALIASES[] = {
    {"op", "vo"}, {"i", "vi"}, {"v", "vi"}, {"oc", "fo"}, {"od", "fd"}, {"fi", "vi"},
};

// What follows the first occurrence of `name` in `text`; a missing name counts
// as found at -1, so the cut falls one character short of the name's length.
std::string_view afterFirst(std::string_view text, std::string_view name) {
    std::size_t at = text.find(name);
    std::size_t cut = at == std::string_view::npos ? name.size() - 1 : at + name.size();
    return cut < text.size() ? text.substr(cut) : std::string_view();
}

// A component letter's number: x 0, y 1, z 2, and 3 for anything past z.
std::uint32_t componentValue(char letter) {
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
        if (value > above) value = above;
    }
    return value;
}

// The index register's number of a relative operand: the digits right after the
// index register's name in the bracket text, 0 when there are none.
std::uint64_t indexRegisterNumber(std::string_view bracket) {
    AssemblyPatterns::Match name = AssemblyPatterns::indexRegisterName(bracket);
    if (!name) return 0;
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

struct ShaderAssembler::Run {
    bool fragment = false;
    std::uint32_t version = 1;
    std::uint32_t lineNumber = 0;
    int instructionCount = 0;
    // The option words of the latest option group of the call, kept from line to line.
    std::vector<std::string_view> samplerOptions;
    std::vector<std::string_view> operands;
};

ShaderAssembler::ShaderAssembler(bool debugging) : debugEnabled(debugging) {
    if (!tables().initialized) init();
}

void ShaderAssembler::init() {
    Tables& t = tables();
    t.initialized = true;
    for (const Format::Opcode& row : Format::OPCODES) {
        t.opmap[row.name] =
            std::make_shared<const OpCode>(row.name, row.operands, row.code, row.flags);
    }
    for (const Format::SamplerOption& row : Format::SAMPLER_OPTIONS) {
        t.samplemap[row.name] = std::make_shared<const Sampler>(row.name, row.shift, row.value);
    }
}

void ShaderAssembler::initregmap(std::uint32_t version, bool ignorelimits) {
    Table<Register>& regmap = tables().regmap;
    for (const Format::RegisterFile& row : Format::REGISTER_FILES) {
        std::uint32_t range = ignorelimits ? IGNORED_LIMIT_RANGE : row.range(version);
        regmap[row.name] =
            std::make_shared<const Register>(row.name, row.longName, row.type, range, row.flags);
    }
    for (const auto& [alias, target] : REGISTER_ALIASES)
        regmap[alias] = regmap[target];
}

std::shared_ptr<ByteArray> ShaderAssembler::assemble(const native::NullableString& mode,
                                                     const native::NullableString& source,
                                                     std::uint32_t version, bool ignorelimits) {
    const std::int32_t startTime = native::utils::getTimer();
    _bytecode = std::make_shared<ByteArray>();
    _error.clear();

    Run run;
    run.version = version;
    run.fragment = mode && *mode == FRAGMENT;
    if (!run.fragment && !(mode && *mode == VERTEX)) {
        _error = "ERROR: mode needs to be \"" + std::string(FRAGMENT) + "\" or \"" +
                 std::string(VERTEX) + "\" but is \"" + (mode ? *mode : "null") + "\".";
    }

    _bytecode->setEndian(native::utils::Endian::LITTLE);
    _bytecode->writeByte(Format::MAGIC);
    _bytecode->writeUnsignedInt(version);
    _bytecode->writeByte(Format::TYPE_TAG);
    _bytecode->writeByte(run.fragment ? Format::PROGRAM_FRAGMENT : Format::PROGRAM_VERTEX);

    initregmap(version, ignorelimits);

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

void ShaderAssembler::assembleLine(Run& run, std::string_view line) {
    std::string_view text = AssemblyPatterns::trimOuterSpaces(line);
    std::size_t comment = text.find("//");
    if (comment != std::string_view::npos) text = text.substr(0, comment);

    std::size_t group = AssemblyPatterns::searchOptionGroup(text);
    if (group != AssemblyPatterns::npos) {
        run.samplerOptions.clear();
        AssemblyPatterns::optionWords(text.substr(group), run.samplerOptions);
        text = text.substr(0, group);
    }

    const OpCode* opCode = lookup(tables().opmap, AssemblyPatterns::mnemonic(text));
    if (debugEnabled) native::trace(opCode ? opCode->toString() : "null");
    if (opCode == nullptr) {
        if (text.size() >= 3) {
            native::trace("warning: bad line " + std::to_string(run.lineNumber) + ": " +
                          std::string(line));
        }
        return;
    }
    text = afterFirst(text, opCode->name());

    const std::uint32_t flags = opCode->flags();
    if ((flags & OP_VERSION2) != 0 && run.version < 2) {
        return fail("error: opcode requires version 2.");
    }
    if ((flags & OP_VERT_ONLY) != 0 && run.fragment) {
        return fail("error: opcode is only allowed in vertex programs.");
    }
    if ((flags & OP_FRAG_ONLY) != 0 && !run.fragment) {
        return fail("error: opcode is only allowed in fragment programs.");
    }
    if (verbose) native::trace("emit opcode=" + opCode->toString());
    _bytecode->writeUnsignedInt(opCode->emitCode());

    if (++run.instructionCount > MAX_OPCODES) {
        return fail("error: too many opcodes. maximum is " + std::to_string(MAX_OPCODES) + ".");
    }

    run.operands.clear();
    AssemblyPatterns::operands(text, run.operands);
    if (run.operands.size() != opCode->numRegister()) {
        return fail("error: wrong number of operands. found " +
                    std::to_string(run.operands.size()) + " but expected " +
                    std::to_string(opCode->numRegister()) + ".");
    }

    std::uint32_t budget = Format::OPERAND_AREA_BITS;
    for (std::uint32_t j = 0; j < run.operands.size(); ++j) {
        if (!assembleOperand(run, *opCode, j, run.operands[j], budget)) return;
    }
    for (std::uint32_t filled = 0; filled < budget; filled += 8)
        _bytecode->writeByte(0);
}

bool ShaderAssembler::assembleOperand(Run& run, const OpCode& opCode, std::uint32_t j,
                                      std::string_view operand, std::uint32_t& budget) {
    const std::string number = std::to_string(j);
    std::string text(operand);

    std::string bracket;
    const AssemblyPatterns::Match bracketMatch = AssemblyPatterns::bracketPart(text);
    const bool relative = bracketMatch.has_value();
    if (relative) {
        bracket = *bracketMatch;
        text.replace(static_cast<std::size_t>(bracketMatch->data() - text.data()), bracket.size(),
                     "0");
        if (verbose) native::trace("IS REL");
    }

    const Register* reg = lookup(tables().regmap, AssemblyPatterns::registerName(text));
    if (debugEnabled) native::trace(reg ? reg->toString() : "null");
    if (reg == nullptr) {
        fail("error: could not find register name for operand " + number + " (" + text + ").");
        return false;
    }
    if (run.fragment && (reg->flags() & REG_FRAG) == 0) {
        fail("error: register operand " + number + " (" + text +
             ") only allowed in vertex programs.");
        return false;
    }
    if (!run.fragment && (reg->flags() & REG_VERT) == 0) {
        fail("error: register operand " + number + " (" + text +
             ") only allowed in fragment programs.");
        return false;
    }
    text = std::string(afterFirst(text, reg->name()));

    std::uint64_t registerNumber = 0;
    if (relative) {
        registerNumber = indexRegisterNumber(bracket);
    } else if (AssemblyPatterns::Match digits = AssemblyPatterns::registerNumber(text)) {
        registerNumber = registerNumberValue(*digits);
    }
    if (registerNumber > reg->range()) {
        fail("error: register operand " + number + " (" + text + ") index exceeds limit of " +
             std::to_string(std::uint64_t{reg->range()} + 1) + ".");
        return false;
    }
    const auto regNum = static_cast<std::uint32_t>(registerNumber);

    const bool isDestination = j == 0 && (opCode.flags() & OP_NO_DEST) == 0;
    const bool isSampler = j == 2 && (opCode.flags() & OP_SPECIAL_TEX) != 0;
    if (isDestination && relative) {
        fail("error: relative can not be destination");
        return false;
    }

    std::uint32_t mask = isDestination ? Format::MASK_ALL : Format::SWIZZLE_IDENTITY;
    if (AssemblyPatterns::Match letters = AssemblyPatterns::maskOrSwizzle(text)) {
        mask = 0;
        std::uint32_t k = 0;
        std::uint32_t value = 0;
        for (char letter : letters->substr(1)) {
            value = componentValue(letter);
            mask |= isDestination ? 1u << value : value << (Format::SWIZZLE_BITS * k);
            ++k;
        }
        if (!isDestination) {
            for (; k < 4; ++k)
                mask |= value << (Format::SWIZZLE_BITS * k);
        }
    }

    std::uint32_t indexType = 0;
    std::uint32_t indexComponent = 0;
    std::uint32_t offset = 0;
    if (relative) {
        const AssemblyPatterns::Match indexName = AssemblyPatterns::indexRegisterName(bracket);
        const Register* indexRegister = lookup(tables().regmap, indexName);
        if (indexRegister == nullptr) {
            fail("error: bad index register");
            return false;
        }
        indexType = indexRegister->emitCode();
        const AssemblyPatterns::Match select = AssemblyPatterns::componentSelect(bracket);
        if (!select) {
            fail("error: bad index register select");
            return false;
        }
        indexComponent = componentValue((*select)[1]);
        if (AssemblyPatterns::Match plus = AssemblyPatterns::indexOffset(bracket)) {
            for (char digit : plus->substr(1))
                offset = offset * 10 + (digit - '0');
        }
        if (offset > Format::MAX_INDEX_OFFSET) {
            fail("error: index offset " + std::to_string(offset) + " out of bounds. [0..255]");
            return false;
        }
        if (verbose) {
            native::trace("RELATIVE: type=" + std::to_string(indexType) +
                          "==" + std::string(*indexName) +
                          " sel=" + std::to_string(indexComponent) + "==" + std::string(*select) +
                          " idx=" + std::to_string(regNum) + " offset=" + std::to_string(offset));
        }
    }

    if (verbose) {
        native::trace("  emit argcode=" + reg->toString() + "[" + std::to_string(regNum) + "][" +
                      std::to_string(mask) + "]");
    }

    ByteArray& out = *_bytecode;
    if (isDestination) {
        out.writeShort(static_cast<std::int32_t>(regNum));
        out.writeByte(static_cast<std::int32_t>(mask));
        out.writeByte(static_cast<std::int32_t>(reg->emitCode()));
        budget -= 32;
    } else if (isSampler) {
        emitSampler(run, regNum);
        budget -= 64;
    } else {
        if (j == 0) {
            out.writeUnsignedInt(0);  // no destination
            budget -= 32;
        }
        out.writeShort(static_cast<std::int32_t>(regNum));
        out.writeByte(static_cast<std::int32_t>(offset));
        out.writeByte(static_cast<std::int32_t>(mask));
        out.writeByte(static_cast<std::int32_t>(reg->emitCode()));
        out.writeByte(static_cast<std::int32_t>(indexType));
        out.writeShort(
            relative ? static_cast<std::int32_t>(indexComponent | Format::RELATIVE_SELECT_FLAG)
                     : 0);
        budget -= 64;
    }
    return true;
}

void ShaderAssembler::emitSampler(Run& run, std::uint32_t registerNumber) {
    if (verbose) native::trace("  emit sampler");
    std::uint32_t word = Format::SAMPLER_WORD_DEFAULT;
    double bias = 0;
    for (std::string_view option : run.samplerOptions) {
        if (verbose) native::trace("    opt: " + std::string(option));
        if (const Sampler* sampler = lookup(tables().samplemap, option)) {
            if (sampler->flag() != SAMPLER_SPECIAL_SHIFT) word &= ~(0xFu << sampler->flag());
            word |= sampler->mask() << sampler->flag();
        } else {
            bias = native::stringToNumber(option);
            if (verbose) native::trace("    bias: " + native::numberToString(bias));
        }
    }
    ByteArray& out = *_bytecode;
    out.writeShort(static_cast<std::int32_t>(registerNumber));
    out.writeByte(native::toInt32(bias * 8));
    out.writeByte(0);
    out.writeUnsignedInt(word);
    if (verbose) native::trace("    bits: " + std::to_string(word - Format::SAMPLER_WORD_DEFAULT));
}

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
