// Which calls reach GL: a scripted sequence of state changes on one cache,
// each step with the GL calls it must make, read through the cache's call
// log. Each step starts from the state the steps before it left. GL names
// are plain numbers here: the cache tells objects apart by their serials,
// so a name freed and handed out again for a new object must be bound anew.
#include "velmora/native/display3D/detail/GlStateCache.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "velmora/native/display3D/detail/GlProgram.h"
#include "velmora/native/display3D/detail/GpuDevice.h"
#include "velmora/native/display3D/detail/ProgramCache.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace {

using velmora::native::display3D::BlendFactor;
using velmora::native::display3D::CompareMode;
using velmora::native::display3D::ShaderFormat;
using velmora::native::display3D::StencilAction;
using velmora::native::display3D::TriangleFace;
using velmora::native::display3D::detail::GlProgram;
using velmora::native::display3D::detail::GlStateCache;
using velmora::native::display3D::detail::GpuDevice;
using velmora::native::display3D::detail::ProgramCache;
using velmora::native::display3D::detail::ShaderTranslator;

// One entry of the script: a change to make on the shared cache and the exact GL calls it may
// cause. An empty list is as strong a demand as a full one, since it says that the change must not
// reach GL at all.
struct Step {
    const char* what;
    // Some of these functions capture the test's program and colour arrays by reference, so they
    // may run only while those locals are alive.
    std::function<void(GlStateCache&)> run;
    // Names are compared in order and with repeats, so two calls for two faces need two entries.
    // Arguments are not recorded here, only which function was called.
    std::vector<std::string> calls;
};

// Everything but the filter is held fixed, so two bindings made here can differ only by filter.
// That lets the texture steps show when a new sampler object is made and when an earlier one is
// reused.
ShaderTranslator::SamplerBinding sampler(std::uint32_t filter) {
    return {0, ShaderFormat::WRAP_CLAMP, ShaderFormat::MIPMAP_NONE, filter};
}

// The steps are built first, then run in order against one cache while the call log is on. Linking
// the program happens before the log is set, so its GL calls are not counted against any step.
TEST(GlStateCacheTest, OnlyChangesReachGlAndReusedNamesAreBoundAnew) {
    const auto device = GpuDevice::open();
    // The first steps count on a fresh cache. For example, the first blend step expects glEnable
    // because blending starts off, and the first texture step expects no glActiveTexture because
    // unit 0 starts active.
    GlStateCache gl(*device);
    // A program that reads a fragment constant and no vertex constant.
    ProgramCache programs;
    const auto vertex = gpu_test::assemble("vertex", "mov op, va0");
    // The constants steps rest on this pair of shaders. Raising the vertex version from 1 to 2
    // must make no call, as no vertex constant is read, while raising the fragment version from 1
    // to 2 must make one glUniform4fv.
    const auto fragment = gpu_test::assemble("fragment", "mov oc, fc0");
    // The program is linked through the same cache that the steps use. The later "program" step
    // still expects glUseProgram, so linking must not leave the cache believing that this program
    // is already current.
    const std::shared_ptr<GlProgram> program =
        programs.link(device, gl, vertex->bytes(), fragment->bytes());
    // This serves both as a clear colour and as the data of the constants. In the constants steps
    // the values never change, so it is the version numbers alone that decide whether an upload is
    // made.
    const std::array<float, 4> red{1, 0, 0, 1};
    // GL's initial clear colour is also all zeros, which is why the first clear step expects
    // glClear without glClearColor before it.
    const std::array<float, 4> none{0, 0, 0, 0};

    // The calls for an option set met for the first time: make the sampler object, set four
    // parameters, then bind it. An option set met before needs only glBindSampler, or nothing if
    // its sampler is already bound to the unit.
    const std::vector<std::string> samplerMade{"glGenSamplers",       "glSamplerParameteri",
                                               "glSamplerParameteri", "glSamplerParameteri",
                                               "glSamplerParameteri", "glBindSampler"};
    // Order matters: adding, removing or moving a step can change what later ones must call. For
    // example, going from LESS to ALWAYS with depth writes on expects glDepthFunc alone, because
    // the mask and the test are already on; only the next step, which stops the writes, expects
    // glDisable. Likewise the scissor of 40 x 20 survives several target changes and is sent again
    // only when a 16 x 16 target cuts it down.
    const std::vector<Step> steps = {
        // Blending: on for any factors but one, zero.
        {"blend over",
         [](GlStateCache& g) {
             // Blending starts off, so the new factors also have to switch it on. Going back to
             // one, zero later sends the factors and switches it off.
             g.setBlendFactors(BlendFactor::ONE, BlendFactor::ONE_MINUS_SOURCE_ALPHA);
         },
         {"glBlendFunc", "glEnable"}},
        {"blend over again",
         [](GlStateCache& g) {
             g.setBlendFactors(BlendFactor::ONE, BlendFactor::ONE_MINUS_SOURCE_ALPHA);
         },
         {}},
        {"blend one, zero",
         [](GlStateCache& g) { g.setBlendFactors(BlendFactor::ONE, BlendFactor::ZERO); },
         {"glBlendFunc", "glDisable"}},
        {"blend one, zero again",
         [](GlStateCache& g) { g.setBlendFactors(BlendFactor::ONE, BlendFactor::ZERO); },
         {}},
        // Depth: the test is on for writes or a compare other than "always".
        {"depth writes, less",
         [](GlStateCache& g) { g.setDepthTest(true, CompareMode::LESS); },
         {"glDepthMask", "glDepthFunc", "glEnable"}},
        {"depth writes, less again",
         [](GlStateCache& g) { g.setDepthTest(true, CompareMode::LESS); },
         {}},
        {"depth writes, always",
         [](GlStateCache& g) { g.setDepthTest(true, CompareMode::ALWAYS); },
         {"glDepthFunc"}},
        {"depth off",
         [](GlStateCache& g) { g.setDepthTest(false, CompareMode::ALWAYS); },
         {"glDepthMask", "glDisable"}},
        // Culling.
        {"cull back",
         [](GlStateCache& g) { g.setCulling(TriangleFace::BACK); },
         {"glEnable", "glCullFace"}},
        {"cull front", [](GlStateCache& g) { g.setCulling(TriangleFace::FRONT); }, {"glCullFace"}},
        {"cull front again", [](GlStateCache& g) { g.setCulling(TriangleFace::FRONT); }, {}},
        {"cull none", [](GlStateCache& g) { g.setCulling(TriangleFace::NONE); }, {"glDisable"}},
        // Stencil: the reference goes to both faces' functions, the write
        // mask apart; the test is on while an action or compare does something.
        {"stencil reference 1",
         [](GlStateCache& g) { g.setStencilReference(1, 255, 255); },
         {"glStencilFuncSeparate", "glStencilFuncSeparate"}},
        {"stencil reference 1 again",
         [](GlStateCache& g) { g.setStencilReference(1, 255, 255); },
         {}},
        {"stencil write mask 0",
         [](GlStateCache& g) { g.setStencilReference(1, 255, 0); },
         {"glStencilMask"}},
        {"stencil front equal, increment",
         [](GlStateCache& g) {
             // Only the front face changes, hence a single function call and a single operation
             // call. The test is switched on here because the front face no longer idles: it now
             // compares and increments.
             g.setStencilActions(TriangleFace::FRONT, CompareMode::EQUAL,
                                 StencilAction::INCREMENT_SATURATE, StencilAction::KEEP,
                                 StencilAction::KEEP);
         },
         {"glStencilFuncSeparate", "glStencilOpSeparate", "glEnable"}},
        {"stencil front equal, increment again",
         [](GlStateCache& g) {
             g.setStencilActions(TriangleFace::FRONT, CompareMode::EQUAL,
                                 StencilAction::INCREMENT_SATURATE, StencilAction::KEEP,
                                 StencilAction::KEEP);
         },
         {}},
        {"stencil front equal, set: only the operation",
         [](GlStateCache& g) {
             // The compare mode stays EQUAL and the reference is untouched, so the function call
             // is left out. The test is already on, so no glEnable follows either.
             g.setStencilActions(TriangleFace::FRONT, CompareMode::EQUAL, StencilAction::SET,
                                 StencilAction::KEEP, StencilAction::KEEP);
         },
         {"glStencilOpSeparate"}},
        {"stencil both faces idle: the back face already is",
         [](GlStateCache& g) {
             // Both faces are named, yet one call of each kind is expected. The back face was
             // never moved from ALWAYS and KEEP, so only the front is sent, and with both faces
             // idle the test goes off.
             g.setStencilActions(TriangleFace::FRONT_AND_BACK, CompareMode::ALWAYS,
                                 StencilAction::KEEP, StencilAction::KEEP, StencilAction::KEEP);
         },
         {"glStencilFuncSeparate", "glStencilOpSeparate", "glDisable"}},
        // Targets: told apart by serial, not by the framebuffer's GL name.
        {"back buffer 64 x 32",
         [](GlStateCache& g) { g.bindTarget(0, 0, 64, 32); },
         {"glBindFramebuffer", "glViewport"}},
        {"back buffer again", [](GlStateCache& g) { g.bindTarget(0, 0, 64, 32); }, {}},
        {"scissor", [](GlStateCache& g) { g.setScissor(0, 0, 40, 20); }, {"glScissor", "glEnable"}},
        {"same scissor", [](GlStateCache& g) { g.setScissor(0, 0, 40, 20); }, {}},
        {"scissor moved within its pixels",
         [](GlStateCache& g) { g.setScissor(0.2, 0, 40, 20); },
         {}},
        {"texture 7 in framebuffer 3, same size",
         [](GlStateCache& g) { g.bindTarget(7, 3, 64, 32); },
         {"glBindFramebuffer"}},
        {"texture 8, handed the freed framebuffer name 3",
         [](GlStateCache& g) { g.bindTarget(8, 3, 64, 32); },
         {"glBindFramebuffer"}},
        {"texture 8 again", [](GlStateCache& g) { g.bindTarget(8, 3, 64, 32); }, {}},
        {"a 16 x 16 target clips the scissor",
         [](GlStateCache& g) { g.bindTarget(9, 4, 16, 16); },
         {"glBindFramebuffer", "glViewport", "glScissor"}},
        {"scissor off", [](GlStateCache& g) { g.removeScissor(); }, {"glDisable"}},
        {"scissor off again", [](GlStateCache& g) { g.removeScissor(); }, {}},
        // Clears fill the whole target: masks opened and closed around them.
        {"clear colour, as GL holds it",
         [&](GlStateCache& g) { g.clear(true, false, false, none, 1, 0); },
         {"glClear"}},
        {"clear all, red",
         [&](GlStateCache& g) { g.clear(true, true, true, red, 1, 0); },
         {"glClearColor", "glDepthMask", "glStencilMask", "glClear", "glDepthMask",
          "glStencilMask"}},
        {"clear all, red again, in the scissor",
         [&](GlStateCache& g) {
             // An earlier step left the stencil write mask at 0, so this restores it and accounts
             // for the first glStencilMask. As a result the clear below finds the mask already
             // open and need not touch it.
             g.setStencilReference(1, 255, 255);
             // The scissor was removed before, so the new rectangle needs both glScissor and
             // glEnable. It is set here so that the clear has a scissor to step around.
             g.setScissor(0, 0, 8, 8);
             // Red is already GL's clear colour, so only the new depth 0.5 and stencil 3 are sent.
             // Depth writes are off at this point, so the depth mask is opened before glClear and
             // closed after it, and the scissor is switched off and on around it so that the clear
             // reaches the whole target.
             g.clear(true, true, true, red, 0.5, 3);
         },
         {"glStencilMask", "glScissor", "glEnable", "glClearDepthf", "glDepthMask",
          "glClearStencil", "glDisable", "glClear", "glEnable", "glDepthMask"}},
        // Attributes: told apart by the buffer's serial.
        {"attribute 0 from buffer 1",
         [](GlStateCache& g) { g.enableAttribute(0, 1, 5, 2, 0, 4); },
         {"glEnableVertexAttribArray", "glBindBuffer", "glVertexAttribPointer"}},
        {"attribute 0 again", [](GlStateCache& g) { g.enableAttribute(0, 1, 5, 2, 0, 4); }, {}},
        {"attribute 0 at another offset",
         [](GlStateCache& g) { g.enableAttribute(0, 1, 5, 2, 2, 4); },
         {"glBindBuffer", "glVertexAttribPointer"}},
        {"attribute 0 from buffer 2, handed the freed name 5",
         [](GlStateCache& g) { g.enableAttribute(0, 2, 5, 2, 2, 4); },
         {"glBindBuffer", "glVertexAttribPointer"}},
        {"attribute 0 off",
         [](GlStateCache& g) { g.disableAttribute(0); },
         {"glDisableVertexAttribArray"}},
        {"attribute 0 off again", [](GlStateCache& g) { g.disableAttribute(0); }, {}},
        {"attribute 0 on, as it was",
         [](GlStateCache& g) { g.enableAttribute(0, 2, 5, 2, 2, 4); },
         {"glEnableVertexAttribArray"}},
        // Textures: told apart by serial; one sampler object per option set.
        {"texture 1 on unit 0",
         [](GlStateCache& g) { g.bindTexture(0, 1, 9, sampler(ShaderFormat::FILTER_LINEAR)); },
         [&] {
             // The texture is bound first and the sampler made after it. This lambda runs at once,
             // while the list of steps is being built, so the step holds a finished list of names.
             std::vector<std::string> calls{"glBindTexture"};
             calls.insert(calls.end(), samplerMade.begin(), samplerMade.end());
             return calls;
         }()},
        {"texture 1 on unit 0 again",
         [](GlStateCache& g) { g.bindTexture(0, 1, 9, sampler(ShaderFormat::FILTER_LINEAR)); },
         {}},
        {"texture 2, handed the freed name 9",
         [](GlStateCache& g) { g.bindTexture(0, 2, 9, sampler(ShaderFormat::FILTER_LINEAR)); },
         {"glBindTexture"}},
        {"texture 2 sampled nearest: a new sampler object",
         [](GlStateCache& g) { g.bindTexture(0, 2, 9, sampler(ShaderFormat::FILTER_NEAREST)); },
         samplerMade},
        {"texture 2 sampled linearly: the sampler made before",
         [](GlStateCache& g) { g.bindTexture(0, 2, 9, sampler(ShaderFormat::FILTER_LINEAR)); },
         {"glBindSampler"}},
        {"anisotropic filters sample linearly",
         [](GlStateCache& g) {
             // The linear sampler is already bound to unit 0 from the step before. No call at all
             // shows that this filter shares that sampler object and does not get one of its own.
             g.bindTexture(0, 2, 9, sampler(ShaderFormat::FILTER_ANISOTROPIC4X));
         },
         {}},
        {"texture 3 on unit 1",
         [](GlStateCache& g) { g.bindTexture(1, 3, 10, sampler(ShaderFormat::FILTER_LINEAR)); },
         {"glActiveTexture", "glBindTexture", "glBindSampler"}},
        {"an upload binds on a unit of its own",
         [](GlStateCache& g) { g.bindTextureForUpload(11); },
         {"glActiveTexture", "glBindTexture"}},
        {"texture 3 on unit 1 stays bound",
         [](GlStateCache& g) { g.bindTexture(1, 3, 10, sampler(ShaderFormat::FILTER_LINEAR)); },
         {}},
        // Programs and their constants.
        {"program", [&](GlStateCache& g) { g.useProgram(*program); }, {"glUseProgram"}},
        {"program again", [&](GlStateCache& g) { g.useProgram(*program); }, {}},
        {"program made current behind the cache's back",
         [&](GlStateCache& g) {
             // Forgetting makes no GL call itself; it only drops what the cache believes to be
             // current. Without it the next line would be skipped, as in the step before, and the
             // single glUseProgram expected here comes from that line.
             g.forgetProgram();
             g.useProgram(*program);
         },
         {"glUseProgram"}},
        {"constants, version 1",
         [&](GlStateCache& g) { g.uploadConstants(*program, red.data(), 1, red.data(), 1); },
         {"glUniform4fv"}},
        {"constants, version 1 again",
         [&](GlStateCache& g) { g.uploadConstants(*program, red.data(), 1, red.data(), 1); },
         {}},
        {"constants, a vertex version that the program does not read",
         [&](GlStateCache& g) { g.uploadConstants(*program, red.data(), 2, red.data(), 1); },
         {}},
        {"constants, fragment version 2",
         [&](GlStateCache& g) { g.uploadConstants(*program, red.data(), 2, red.data(), 2); },
         {"glUniform4fv"}},
        // Draws: the index buffer told apart by serial (no index is read).
        {"draw from index buffer 1",
         [](GlStateCache& g) { g.drawTriangles(1, 6, 0, 0); },
         {"glBindBuffer", "glDrawElements"}},
        {"draw from index buffer 1 again",
         [](GlStateCache& g) { g.drawTriangles(1, 6, 0, 0); },
         {"glDrawElements"}},
        {"draw from index buffer 2, handed the freed name 6",
         [](GlStateCache& g) { g.drawTriangles(2, 6, 0, 0); },
         {"glBindBuffer", "glDrawElements"}},
    };

    std::vector<const char*> log;
    // The log is set on the class, not on this one cache, and the class keeps a pointer to the
    // local vector. The vector must therefore outlive its use as the log.
    GlStateCache::setCallLog(&log);
    // The guard is declared after the log and so is destroyed before it. The pointer is taken back
    // while the vector still exists, even if a step throws.
    const auto stop = velmora::native::utils::ScopeGuard([] { GlStateCache::setCallLog(nullptr); });
    for (const Step& step : steps) {
        // Names the step in a failure message, since every comparison comes from the same line
        // below.
        SCOPED_TRACE(step.what);
        // Only the log is emptied between steps; the cache keeps its state, on which the next step
        // builds.
        log.clear();
        step.run(gl);
        // The log holds plain character pointers, so they are turned into strings to compare text
        // and not addresses. A mismatch does not end the loop, so one wrong step may be followed
        // by failures in later steps that build on its state.
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.end()), step.calls);
    }
}

}  // namespace
