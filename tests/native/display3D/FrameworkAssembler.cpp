// The GPU tests assemble their shader text with the framework's assembler,
// while native_tests links the host layer alone: the assembler's sources are
// compiled into the test program here. Once native_tests links the framework
// library, this file goes.
#include "velmora/shaders/AssemblyPatterns.cpp"
#include "velmora/shaders/OpCode.cpp"
#include "velmora/shaders/Register.cpp"
#include "velmora/shaders/Sampler.cpp"
#include "velmora/shaders/ShaderAssembler.cpp"
