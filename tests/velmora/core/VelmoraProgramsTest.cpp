/*
 * Checks how an instance keeps shader programs by name: registering, looking up, replacing and
 * deleting them, and what a refused registration leaves behind. Two small valid shaders feed the
 * tests, and a probe upload tells whether a program has been disposed. The fixture hands each test
 * an instance whose context has arrived, because registering needs one. The last two tests turn to
 * the state kept per GPU layer: instances on one layer see the same cache, and that cache outlives
 * a disposed instance until a later construction drops it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "velmora/core/Velmora.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/shaders/ShaderAssembler.h"
#include "velmora/utils/MissingContextError.h"

namespace {

using velmora::core::Velmora;
using velmora::native::display3D::Program3D;

constexpr const char* VERTEX = "mov op, va0";
constexpr const char* FRAGMENT = "mov oc, fc0";

std::shared_ptr<velmora::native::utils::ByteArray> bytecode(const char* mode, const char* source) {
    velmora::shaders::ShaderAssembler assembler;
    return assembler.assemble(std::string(mode), std::string(source));
}

// A disposed program refuses every later use.
bool disposed(Program3D& program) {
    // Both shaders are valid, so a refusal points to the program's state and not to its input. An
    // exception of another type is not caught here and fails the test. On a live program the
    // upload really takes place.
    try {
        program.upload(bytecode("vertex", VERTEX), bytecode("fragment", FRAGMENT));
        return false;
    } catch (const velmora::native::IllegalOperationError&) {
        return true;
    }
}

class VelmoraProgramsTest : public coretest::HeadlessStage {
protected:
    void SetUp() override {
        HeadlessStage::SetUp();
        // The order matters: make() only starts the request for a context, and settle() lets it
        // arrive. Without it the registrations below would throw.
        velmora = make();
        settle();
    }
    std::shared_ptr<Velmora> velmora;
};

TEST_F(VelmoraProgramsTest, RegistersLooksUpReplacesAndDeletesByName) {
    EXPECT_FALSE(velmora->hasProgram("quad"));
    EXPECT_EQ(velmora->getProgram("quad"), nullptr);
    // Deleting a name that was never registered must do nothing; an exception here would fail the
    // test.
    velmora->deleteProgram("quad");

    auto fromSource = velmora->registerProgramFromSource("quad", VERTEX, FRAGMENT);
    EXPECT_TRUE(velmora->hasProgram("quad"));
    EXPECT_EQ(velmora->getProgram("quad"), fromSource);

    // Registering again disposes the program stored before.
    auto fromBytecode = velmora->registerProgram("quad", bytecode("vertex", VERTEX),
                                                 bytecode("fragment", FRAGMENT));
    // The test's own pointer keeps the replaced program in memory, so its disposal can be probed
    // directly.
    EXPECT_TRUE(disposed(*fromSource));
    EXPECT_EQ(velmora->getProgram("quad"), fromBytecode);

    velmora->deleteProgram("quad");
    EXPECT_TRUE(disposed(*fromBytecode));
    EXPECT_FALSE(velmora->hasProgram("quad"));
}

TEST_F(VelmoraProgramsTest, RefusedRegistrationsLeaveNoEntry) {
    auto old = velmora->registerProgramFromSource("p", VERTEX, FRAGMENT);
    // The assembler's report joins the context's refusal of the empty bytecode.
    try {
        // Only the vertex source is malformed, so the message must carry the vertex report and no
        // fragment report.
        velmora->registerProgramFromSource("p", "mov op, va9x", FRAGMENT);
        ADD_FAILURE() << "accepted";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.name(), "Error");
        EXPECT_NE(e.message().find("Invalid vertex program"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("\nVertex shader: "), std::string::npos) << e.message();
        EXPECT_EQ(e.message().find("Fragment shader"), std::string::npos) << e.message();
    }
    // The failed attempt costs the old program too: it is disposed and its name is free, not
    // restored.
    EXPECT_TRUE(disposed(*old));
    EXPECT_FALSE(velmora->hasProgram("p"));
    // Bytecode the context refuses passes its error on unchanged.
    auto empty = std::make_shared<velmora::native::utils::ByteArray>();
    EXPECT_THROW(velmora->registerProgram("p", empty, bytecode("fragment", FRAGMENT)),
                 velmora::native::Error);
    EXPECT_FALSE(velmora->hasProgram("p"));

    // An instance without a context yet: no program can be made.
    auto waiting =
        Velmora::create(nullptr, std::make_shared<velmora::native::display::Stage>(8, 8));
    try {
        waiting->registerProgram("p", bytecode("vertex", VERTEX), bytecode("fragment", FRAGMENT));
        ADD_FAILURE() << "accepted";
    } catch (const velmora::native::TypeError& e) {
        EXPECT_EQ(e.errorID(), 1009);
    }
    try {
        waiting->registerProgramFromSource("p", VERTEX, FRAGMENT);
        ADD_FAILURE() << "accepted";
    } catch (const velmora::utils::MissingContextError& e) {
        EXPECT_EQ(e.message(), "Velmora context is missing");
    }
}

TEST_F(VelmoraProgramsTest, InstancesOnOneLayerShareTheCacheInstalledLast) {
    auto kept = velmora->registerProgramFromSource("p", VERTEX, FRAGMENT);
    // A second instance shares the live context and installs its own cache,
    // first at construction, then again when it sets the context up.
    auto sharing = make();
    // Checked before settle(), so this shows the cache installed by the construction alone.
    EXPECT_FALSE(velmora->hasProgram("p"));
    settle();
    EXPECT_EQ(sharing->context(), velmora->context());
    sharing->registerProgramFromSource("q", VERTEX, FRAGMENT);
    EXPECT_TRUE(velmora->hasProgram("q"));
    EXPECT_EQ(velmora->contextData(), sharing->contextData());
    // Replacing a cache disposes nothing.
    EXPECT_FALSE(disposed(*kept));
}

TEST_F(VelmoraProgramsTest, ALayersSharedStateGoesWithTheLayer) {
    std::weak_ptr<Program3D> program;
    {
        // The block ends the lives of both stage and instance, leaving only the weak pointer to
        // watch the program.
        auto stage = std::make_shared<velmora::native::display::Stage>(8, 8);
        auto other = Velmora::create(nullptr, stage);
        settle();
        program = other->registerProgramFromSource("p", VERTEX, FRAGMENT);
        other->dispose();
    }
    // The layer is gone; the next construction drops its entry.
    EXPECT_FALSE(program.expired());
    make();
    EXPECT_TRUE(program.expired());
}

}  // namespace
